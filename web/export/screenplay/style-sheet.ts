/** The reading copy's own style sheet: Letter pages of 54 lines of 12-point Courier. */
const P = '.screenplay-paper';

/** The style sheet text; every rule applies inside the paper only. */
export const SCREENPLAY_STYLE = /* @__PURE__ */ [
  `${P}{background:#fff;color:#111;font-family:"Courier New",monospace;font-size:12pt;line-height:1;max-width:8.5in;margin:0 auto;overflow-wrap:anywhere}`,
  `${P} p{margin:0;white-space:pre-wrap;min-height:1em}`,
  `${P} .title-page,${P} .script-page{position:relative;box-sizing:border-box;height:11in;padding:1in 1in 1in 1.5in;break-after:page;page-break-after:always}`,
  `${P} .script-page{border-top:1px solid #ddd}`,
  `${P} .page-number{position:absolute;top:.5in;right:1in}`,
  `${P} .heading{font-weight:bold;break-after:avoid;page-break-after:avoid;position:relative}`,
  `${P} .scene-number{position:absolute;top:0;left:-1in;width:.8in;text-align:center;font-weight:normal}`,
  `${P} .scene-number+.scene-number,${P} .scene-number:last-child{left:auto;right:-1in}`,
  `${P} .character{margin-left:2.2in;break-after:avoid;page-break-after:avoid}`,
  `${P} .character.more{text-align:center;margin-left:1in;margin-right:1.5in}`,
  `${P} .dialogue{margin-left:1in;margin-right:1.5in}`,
  `${P} .parenthetical{margin-left:1.5in;margin-right:2in;break-after:avoid;page-break-after:avoid}`,
  `${P} .transition{text-align:right}`,
  `${P} .centered{text-align:center}`,
  `${P} .lyric{font-style:italic}`,
  `${P} .title-page{padding-top:3in;text-align:center}`,
  `${P} .contact{position:absolute;bottom:1in;left:1.5in;right:1in;text-align:left}`,
  `${P} .dual{display:grid;grid-template-columns:1fr 1fr;column-gap:.3in;break-inside:avoid;page-break-inside:avoid}`,
  `${P} .dual .character,${P} .dual .parenthetical,${P} .dual .character.more{text-align:center;margin:0}`,
  `${P} .dual .dialogue{margin:0}`,
  '@page{size:letter;margin:0}',
  `@media print{${P} p{white-space:pre}${P} .script-page{border-top:0}${P} section:last-child{break-after:auto;page-break-after:auto}}`,
  `@media (max-width:700px){${P}{font-size:12px}` +
    `${P} .title-page,${P} .script-page{height:auto;min-height:75vh;padding:40px 16px 24px}` +
    `${P} .character{margin-left:35%}` +
    `${P} .dialogue,${P} .character.more{margin-left:15%;margin-right:15%}` +
    `${P} .parenthetical{margin-left:25%;margin-right:20%}` +
    `${P} .title-page{padding-top:20vh;padding-bottom:20vh}` +
    `${P} .contact{position:static;margin-top:15vh}` +
    `${P} .page-number{top:16px;right:16px}` +
    `${P} .scene-number{position:static;display:inline-block;width:auto;margin-right:1em}` +
    `${P} .scene-number+.scene-number,${P} .scene-number:last-child{display:none}}`,
].join('\n');
