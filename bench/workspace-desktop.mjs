// Desktop webview figures: process start → workspace drawn with the prose
// example open; keystroke → "Enregistré" while typing continuously; input
// latency in a 200,000-character scene.
import { spawn } from 'node:child_process';
import { TEST_BINARY, sleep, startDesktop, startSession, until } from '../tests/e2e/lib/desktop.mjs';
import { ms as millis, percentile as pct } from './lib/stats.mjs';

const RUNS = Number(process.env.MIRL_BENCH_RUNS ?? 5);
const ready = '!!document.querySelector(".atelier .cm-content")';

// In the page: type `count` characters every `every` ms at the end of the
// scene and time each until the next "saved" and until the next frame.
const typingProbe = `
  const [count, every] = args;
  const content = document.querySelector('.cm-content');
  content.focus();
  const sel = getSelection(); sel.selectAllChildren(content); sel.collapseToEnd();
  const state = () => document.querySelector('.save-state');
  const keys = []; const saves = []; const frames = [];
  const obs = new MutationObserver(() => { if (state().classList.contains('saved')) saves.push(performance.now()); });
  obs.observe(state(), { attributes: true, attributeFilter: ['class'] });
  for (let i = 0; i < count; i++) {
    const t = performance.now();
    keys.push(t);
    document.execCommand('insertText', false, i % 7 === 6 ? ' ' : 'e');
    await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    frames.push(performance.now() - t);
    await new Promise((r) => setTimeout(r, Math.max(0, every - (performance.now() - t))));
  }
  await new Promise((r) => setTimeout(r, 1500));
  obs.disconnect();
  const saved = keys.map((k) => { const s = saves.find((x) => x >= k); return s === undefined ? null : s - k; }).filter((x) => x !== null);
  return { saved, frames, missing: keys.length - saved.length };`;

const desktop = await startDesktop();
try {
  // Make the prose example the active work, as an author who opened it.
  let session = await startSession(desktop, {}, { ready });
  await session.click('.rail-library');
  await until(() => session.execute('return document.querySelectorAll(".library-panel .book").length === 3'), 20000, 'examples');
  await session.execute(`[...document.querySelectorAll('.book-open')].find((b) => b.textContent.includes('Tide Clock')).click(); return null;`);
  await until(() => session.execute('return document.querySelector(".rail-work")?.getAttribute("aria-label")?.includes("Tide Clock")'), 20000, 'the example');
  await sleep(1000);
  await session.stop();
  await until(async () => (await desktop.windows()).length === 0, 10000, 'window closed');

  const starts = [];
  for (let i = 0; i < RUNS; i++) {
    const started = Date.now();
    const child = spawn(TEST_BINARY, [], { env: { ...desktop.env, MIRL_TEST_TIMING: '1' }, stdio: ['ignore', 'pipe', 'ignore'] });
    const marks = {};
    let buf = '';
    child.stdout.on('data', (d) => {
      buf += d;
      for (const m of buf.matchAll(/mirl-timing (\S+) ([\d.-]+)/g)) marks[m[1]] = Number(m[2]);
    });
    await until(() => marks['workspace-drawn'] !== undefined, 30000, 'workspace drawn');
    starts.push({ module: marks['module-running'] - started, drawn: marks['workspace-drawn'] - started });
    child.kill();
    await new Promise((r) => child.on('exit', r));
  }

  session = await startSession(desktop, {}, { ready });
  // Continuous typing in the prose example's first scene: one key every 60 ms.
  const prose = await session.run(typingProbe, [150, 60]);
  // A 200,000-character scene in a new work.
  await session.click('.rail-library');
  await session.execute(`[...document.querySelectorAll('.library-panel button')].find((b) => b.textContent === 'Créer un ouvrage').click(); return null;`);
  await session.type('.create-work input', 'Banc d’essai');
  await session.execute(`document.querySelector('.create-work button[type=submit]').click(); return null;`);
  await until(() => session.execute('return document.querySelector(".rail-work")?.getAttribute("aria-label")?.includes("Banc")'), 20000, 'new work');
  await until(() => session.execute(`return ${ready}`), 20000, 'editor');
  const filled = await session.run(`
    const content = document.querySelector('.cm-content'); content.focus();
    const para = 'La mer montait lentement sur la grève, et personne ne savait encore pourquoi. ';
    let text = ''; while (text.length < 200000) text += para + (text.length % 2400 < 80 ? '\\n' : '');
    document.execCommand('insertText', false, text.slice(0, 200000));
    await new Promise((r) => setTimeout(r, 2000));
    return document.querySelector('.save-state').className;`);
  const long = await session.run(typingProbe, [100, 80]);
  await session.stop();

  const ms = (x) => millis(x, 1);
  console.log(`desktop webview (WebKitGTK), median of ${RUNS} starts`);
  console.log(`| measure | p50 | p95 |`);
  console.log(`|---|---|---|`);
  console.log(`| process start → page module running | ${ms(pct(starts.map((s) => s.module), 50))} | ${ms(pct(starts.map((s) => s.module), 95))} |`);
  console.log(`| process start → workspace drawn, prose example open | ${ms(pct(starts.map((s) => s.drawn), 50))} | ${ms(pct(starts.map((s) => s.drawn), 95))} |`);
  console.log(`| keystroke → "Enregistré", typing every 60 ms (${prose.value.saved.length} keys) | ${ms(pct(prose.value.saved, 50))} | ${ms(pct(prose.value.saved, 95))} |`);
  console.log(`| keystroke → next frame, prose example scene | ${ms(pct(prose.value.frames, 50))} | ${ms(pct(prose.value.frames, 95))} |`);
  console.log(`| keystroke → next frame, 200,000-character scene (${filled.value}) | ${ms(pct(long.value.frames, 50))} | ${ms(pct(long.value.frames, 95))} |`);
  console.log(`| keystroke → "Enregistré", 200,000-character scene | ${ms(pct(long.value.saved, 50))} | ${ms(pct(long.value.saved, 95))} |`);
} finally {
  await desktop.stop();
}
