// One automatic copy of a 2 M- and an 8 M-character work in the desktop app (WebKitGTK): reading
// the archive data, sealing it, the bytes through the bridge, the host's write + fsync + read-back,
// the longest main-thread pause, and keystroke → next frame while the copy runs, beside typing in
// the same work with no copy running.
import { statSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { startDesktop, startSession, until } from '../tests/e2e/lib/desktop.mjs';
import { tempFolder } from '../tests/e2e/lib/files.mjs';
import { median, ms, percentile as pct } from './lib/stats.mjs';

const RUNS = Number(process.env.MIRL_BENCH_RUNS ?? 3);
const ready = '!!document.querySelector(".atelier .cm-content")';
const SIZES = [2_000_000, 8_000_000];
// One import holds at most 2,000,000 characters, headings included: bigger works take several.
const PART = 1_950_000;

// In the page: a Markdown part of `size` characters, 10 scenes of ~4,000 characters a chapter.
const importPart = `
  const [scope, size, first] = args;
  const para = 'La mer montait lentement sur la grève, et personne ne savait encore pourquoi. ';
  let md = '# Banc ' + size + '\\n\\n';
  let chars = 0, scene = 0;
  while (chars + 4029 <= size && md.length + 4100 < 2000000) {
    if (scene % 10 === 0) md += '## Chapitre ' + (first + scene / 10) + '\\n\\n';
    md += '### Scène ' + (scene + 1) + '\\n\\n';
    let text = '';
    while (text.length < 4000) text += para;
    md += text + '\\n\\n';
    chars += text.length;
    scene++;
  }
  const input = document.querySelector(scope + ' .import-control input[type=file]');
  const files = new DataTransfer();
  files.items.add(new File([md], 'banc.md', { type: 'text/markdown' }));
  input.files = files.files;
  input.dispatchEvent(new Event('change', { bubbles: true }));
  return chars;`;

// In the page: starts the folder's first copy, watches the main thread for pauses through the
// whole copy and, once the archive data is read (a key earlier would move the work and put the
// copy off), types a key every 50 ms until the copy is written, timing each to the next frame.
const copyProbe = `
  const [typing] = args;
  window.__copyBench = null;
  (async () => {
  performance.clearMeasures();
  let last = performance.now(), longest = 0, watching = true;
  const tick = () => { const now = performance.now(); longest = Math.max(longest, now - last); last = now; if (watching) setTimeout(tick, 0); };
  setTimeout(tick, 0);
  const entry = (name) => performance.getEntriesByName(name)[0];
  const start = performance.now();
  document.querySelector('.auto-copy-choose').click();
  const frames = [];
  const content = document.querySelector('.cm-content');
  while (!entry('mirl:copy-write') && performance.now() - start < 120000) {
    if (typing && entry('mirl:copy-archive-data')) {
      const t = performance.now();
      content.focus();
      const sel = getSelection(); sel.selectAllChildren(content); sel.collapseToEnd();
      document.execCommand('insertText', false, 'e');
      await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      frames.push(performance.now() - t);
      await new Promise((r) => setTimeout(r, Math.max(0, 50 - (performance.now() - t))));
    } else {
      await new Promise((r) => setTimeout(r, 5));
    }
  }
  watching = false;
  const d = (name) => entry(name)?.duration ?? null;
  window.__copyBench = { archive: d('mirl:copy-archive-data'), seal: d('mirl:copy-seal'), write: d('mirl:copy-write'), bridge: d('mirl:copy-bridge'), longest, frames };
  })();
  return null;`;

// The same typing with no copy running.
const typingProbe = `
  const content = document.querySelector('.cm-content');
  const frames = [];
  for (let i = 0; i < 40; i++) {
    const t = performance.now();
    content.focus();
    const sel = getSelection(); sel.selectAllChildren(content); sel.collapseToEnd();
    document.execCommand('insertText', false, 'e');
    await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    frames.push(performance.now() - t);
    await new Promise((r) => setTimeout(r, Math.max(0, 50 - (performance.now() - t))));
  }
  return frames;`;

const desktop = await startDesktop();
const folder = tempFolder('bench-copies');
let session;
try {
  session = await startSession(desktop, { MIRL_TEST_COPY_FOLDER: folder.path, MIRL_TEST_TIMING: '1' }, { ready });
  const js = (expression, ...args) => session.execute(`return ${expression}`, args);
  const wait = (expression, what, time = 120000) => until(() => js(expression), time, what);
  const clickText = (css, text) =>
    session.execute(`[...document.querySelectorAll(arguments[0])].find((b) => b.textContent === arguments[1]).click(); return null;`, [css, text]);
  const run = async (body, args) => {
    const r = await session.run(body, args);
    if (!r.ok) throw new Error(r.value);
    return r.value;
  };
  /** Hands a generated Markdown part to an import control and confirms it. */
  const importIt = async (scope, size, first, confirm) => {
    const chars = await run(importPart, [scope, size, first]);
    await wait('!!document.querySelector(".import-dialog, .import-control [role=alert]")', 'the import dialog');
    const refused = await js('document.querySelector(".import-control [role=alert]")?.textContent ?? null');
    if (refused) throw new Error(`import refused: ${refused}`);
    await clickText('.import-dialog button', confirm);
    return chars;
  };
  // The workspace takes no input while a library operation runs.
  const idle = () => wait('!document.querySelector(".workspace")?.inert && !!document.querySelector(".atelier .cm-content")', 'the workspace idle');
  const openCopies = async () => {
    if (await js('!!document.querySelector("#work-panel .keep-copy")')) return;
    if (!(await js('!!document.querySelector("#work-panel .plan")'))) await session.click('.rail-work');
    await wait('!!document.querySelector("#work-panel .plan")', 'the plan');
    await clickText('.plan-tools button', 'Garder une copie…');
    await wait('!!document.querySelector("#work-panel .keep-copy")', 'the copy panel');
  };
  /** The host's write of the copy that ended last: from its decoded bytes to the slot read back. */
  const hostWrite = () => {
    const marks = [...session.log().matchAll(/mirl-timing (copy-decoded|copy-replaced) ([\d.]+)/g)];
    const decoded = marks.filter((m) => m[1] === 'copy-decoded').at(-1);
    const replaced = marks.filter((m) => m[1] === 'copy-replaced').at(-1);
    return decoded && replaced ? Number(replaced[2]) - Number(decoded[2]) : null;
  };

  const rows = [];
  for (const size of SIZES) {
    // A new work of `size` characters: opened from a first part, then the other parts added.
    await session.click('.rail-library');
    await wait('!!document.querySelector(".library-panel .import-control")', 'the library');
    let characters = await importIt('.library-panel', Math.min(PART, size), 1, 'Ouvrir ce nouvel ouvrage');
    await wait(`document.querySelector('.rail-work')?.getAttribute('aria-label') === 'Ouvrage : Banc ${Math.min(PART, size)}'`, 'the new work');
    for (let part = 1; characters < size - 4029; part++) {
      await idle();
      if (!(await js('!!document.querySelector("#work-panel .plan")'))) await session.click('.rail-work');
      await wait('!!document.querySelector("#work-panel .plan")', 'the plan');
      const chapters = await js('document.querySelectorAll("#work-panel .plan-chapter-title").length');
      await clickText('.plan-tools button', 'Ajouter un texte…');
      await wait('!!document.querySelector("#work-panel .import-control")', 'the import panel');
      characters += await importIt('#work-panel', Math.min(PART, size - characters), 1 + part * 50, 'Ajouter à l’ouvrage');
      await wait(`document.querySelectorAll('#work-panel .plan-chapter-title').length > ${chapters}`, 'the added part');
    }
    await wait('document.querySelector(".save-state")?.classList.contains("saved")', 'the work saved');
    await idle();
    if (await js('!!document.querySelector("#work-panel .plan")')) await session.click('.rail-work');
    await wait('!document.querySelector("#work-panel .plan")', 'the panel closed');
    const noCopy = await run(typingProbe, []);

    const samples = [];
    for (let i = 0; i < RUNS + 1; i++) {
      await openCopies();
      // Each run starts from no folder: the choice writes the first copy at once.
      if (await js('!!document.querySelector(".auto-copy-stop")')) {
        await session.click('.auto-copy-stop');
        await wait('!document.querySelector(".auto-copy-stop")', 'the folder forgotten');
      }
      await clickText('.keep-copy button', 'Préparer la copie');
      await wait('!!document.querySelector(".keep-copy .copy-stored input")', 'the code', 180000);
      await session.click('.keep-copy .copy-stored input');
      // The first run of a size types nothing: its longest pause is the copy's own.
      await run(copyProbe, [i > 0]);
      const probe = await wait('window.__copyBench', 'the copy', 180000);
      await wait('!!document.querySelector(".auto-copy-status")', 'the status');
      await until(() => hostWrite() !== null, 10000, 'the host figures');
      const file = readdirSync(folder.path).filter((n) => n.endsWith('-A.mirl')).map((n) => join(folder.path, n)).sort((a, b) => statSync(b).mtimeMs - statSync(a).mtimeMs)[0];
      samples.push({ ...probe, host: hostWrite(), bytes: statSync(file).size, typing: i > 0 });
    }
    rows.push({ size: characters, noCopy, samples });
  }

  const fmt = (x) => (x === null ? '—' : ms(x, 0));
  console.log(`one automatic copy in the desktop app (WebKitGTK), ${RUNS} copies while typing + 1 without, medians`);
  console.log('| work | copy file | bytes through the bridge (base64url) | archive data read | seal (archive build) | write through the adapter (digest, encoding, bridge, host) | bridge round trip, host included | host write + fsync + read-back | longest main-thread pause, no typing | longest pause while typing | keystroke → next frame during a copy p50 / p95 | same work, no copy p50 / p95 |');
  console.log('|---|---|---|---|---|---|---|---|---|---|---|---|');
  for (const { size, noCopy, samples } of rows) {
    const quiet = samples.filter((s) => !s.typing);
    const typed = samples.filter((s) => s.typing);
    const all = (k) => median(samples.map((s) => s[k]));
    const frames = typed.flatMap((s) => s.frames);
    const mb = (b) => `${(b / 1_048_576).toFixed(1)} MiB`;
    const bytes = samples[0].bytes;
    console.log(
      `| ${(size / 1e6).toFixed(2)} M characters | ${mb(bytes)} | ${mb(Math.ceil((bytes * 4) / 3))} | ${fmt(all('archive'))} | ${fmt(all('seal'))} | ${fmt(all('write'))} | ${fmt(all('bridge'))} | ${fmt(all('host'))} | ${fmt(median(quiet.map((s) => s.longest)))} | ${fmt(median(typed.map((s) => s.longest)))} | ${frames.length ? `${fmt(pct(frames, 50))} / ${fmt(pct(frames, 95))} (${frames.length} keys)` : '—'} | ${fmt(pct(noCopy, 50))} / ${fmt(pct(noCopy, 95))} |`,
    );
  }
} finally {
  await session?.stop();
  await desktop.stop();
  folder.remove();
}
