import type { WordLayoutValues } from './layout';
import { Namespace, XML_DECLARATION } from './namespaces';

const FONT = 'Times New Roman';

function size(halfPoints: number): string {
  return `<w:sz w:val="${halfPoints}"/><w:szCs w:val="${halfPoints}"/>`;
}

function heading(id: string, name: string, level: number, halfPoints: number): string {
  return (
    `<w:style w:type="paragraph" w:styleId="${id}"><w:name w:val="${name}"/>` +
    '<w:basedOn w:val="Normal"/><w:next w:val="Normal"/><w:qFormat/>' +
    '<w:pPr><w:keepNext/><w:spacing w:before="360" w:after="180" w:line="240" w:lineRule="auto"/>' +
    `<w:ind w:firstLine="0"/><w:outlineLvl w:val="${level}"/></w:pPr>` +
    `<w:rPr><w:b/><w:bCs/>${size(halfPoints)}</w:rPr></w:style>`
  );
}

/** "word/styles.xml" for a layout. */
export function stylesPart(v: WordLayoutValues): string {
  return (
    XML_DECLARATION +
    `<w:styles xmlns:w="${Namespace.main}">` +
    '<w:docDefaults><w:rPrDefault><w:rPr>' +
    `<w:rFonts w:ascii="${FONT}" w:hAnsi="${FONT}" w:eastAsia="${FONT}" w:cs="${FONT}"/>` +
    `<w:color w:val="000000"/>${size(v.bodySize)}<w:lang w:val="${v.language}"/>` +
    '</w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:widowControl/>' +
    `<w:spacing w:after="0" w:line="${v.lineSpacing}" w:lineRule="auto"/>` +
    `<w:ind w:firstLine="${v.firstLineIndent}"/>` +
    '</w:pPr></w:pPrDefault></w:docDefaults>' +
    '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:qFormat/></w:style>' +
    '<w:style w:type="paragraph" w:styleId="Title"><w:name w:val="Title"/>' +
    '<w:basedOn w:val="Normal"/><w:next w:val="Normal"/><w:qFormat/>' +
    '<w:pPr><w:spacing w:after="180" w:line="288" w:lineRule="auto"/><w:ind w:firstLine="0"/><w:jc w:val="center"/></w:pPr>' +
    `<w:rPr>${size(44)}</w:rPr></w:style>` +
    heading('Heading1', 'heading 1', 0, v.heading1Size) +
    heading('Heading2', 'heading 2', 1, v.heading2Size) +
    '</w:styles>'
  );
}
