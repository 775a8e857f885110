// Typing as an author does, timed in the page: one character every `every` ms at the end of the
// active scene (a space after every six), each keystroke timed until the frame that shows it has
// been drawn and until the next "Enregistré". The first `warmup` keys only warm the page up.

/**
 * The body of an async function of `args = [count, every, warmup]`, run in the page; it answers
 * { frames, saved, missing } in ms, warm-up keys left out.
 */
export const TYPING_PROBE = `
  const [count, every, warmup] = args;
  const content = document.querySelector('.atelier .cm-content');
  content.focus();
  const sel = getSelection(); sel.selectAllChildren(content); sel.collapseToEnd();
  const state = () => document.querySelector('.save-state');
  const keys = []; const saves = []; const frames = [];
  const obs = new MutationObserver(() => { if (state().classList.contains('saved')) saves.push(performance.now()); });
  obs.observe(state(), { attributes: true, attributeFilter: ['class'] });
  for (let i = 0; i < warmup + count; i++) {
    // Asked for before the key: the first frame after it, and the first task once it is drawn.
    const drawn = new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    const t = performance.now();
    if (i >= warmup) keys.push(t);
    document.execCommand('insertText', false, i % 7 === 6 ? ' ' : 'e');
    await drawn;
    if (i >= warmup) frames.push(performance.now() - t);
    await new Promise((r) => setTimeout(r, Math.max(0, every - (performance.now() - t))));
  }
  await new Promise((r) => setTimeout(r, 1500));
  obs.disconnect();
  const saved = keys.map((k) => { const s = saves.find((x) => x >= k); return s === undefined ? null : s - k; }).filter((x) => x !== null);
  return { saved, frames, missing: keys.length - saved.length };`;

/** A 200,000-character scene typed in at once into the focused editor, then a pause for its save. */
export const FILL_SCENE = `
  const content = document.querySelector('.atelier .cm-content'); content.focus();
  const para = 'La mer montait lentement sur la grève, et personne ne savait encore pourquoi. ';
  let text = ''; while (text.length < 200000) text += para + (text.length % 2400 < 80 ? '\\n' : '');
  document.execCommand('insertText', false, text.slice(0, 200000));
  await new Promise((r) => setTimeout(r, 2000));
  return document.querySelector('.save-state').className;`;

/**
 * The peer of the frame figure: the same keys at the same pace into a bare editable element
 * added to the same page (no editor, no document, no save), timed to the frame that shows each.
 * The body of an async page function of `args = [count, every, warmup]`; answers the frames in ms.
 */
export const BARE_PROBE = `
  const [count, every, warmup] = args;
  const bare = document.createElement('div');
  bare.contentEditable = 'true';
  bare.style.cssText = 'position:fixed;left:40%;top:40%;width:30%;min-height:3em;background:#fff;color:#000;z-index:99';
  document.body.append(bare);
  bare.focus();
  const frames = [];
  for (let i = 0; i < warmup + count; i++) {
    const drawn = new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    const t = performance.now();
    document.execCommand('insertText', false, i % 7 === 6 ? ' ' : 'e');
    await drawn;
    if (i >= warmup) frames.push(performance.now() - t);
    await new Promise((r) => setTimeout(r, Math.max(0, every - (performance.now() - t))));
  }
  bare.remove();
  return frames;`;
