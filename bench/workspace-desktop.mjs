// Desktop webview figures: process start → workspace drawn with the prose
// example open; keystroke → "Enregistré" while typing continuously; input
// latency in a 200,000-character scene, beside the same keys typed into a bare
// editable element of the same page. MIRL_BENCH_BINARY runs another test build
// (to compare two builds in alternating runs), MIRL_BENCH_KEYS sets the keys.
import { spawn } from 'node:child_process';
import { TEST_BINARY as BUILT, sleep, startDesktop, startSession as startWith, until } from '../tests/e2e/lib/desktop.mjs';
import { reportGoal } from './lib/goals.mjs';
import { ms as millis, percentile as pct } from './lib/stats.mjs';
import { BARE_PROBE, FILL_SCENE, TYPING_PROBE as typingProbe } from './lib/typing-probe.mjs';

const RUNS = Number(process.env.MIRL_BENCH_RUNS ?? 5);
const TEST_BINARY = process.env.MIRL_BENCH_BINARY || BUILT;
const startSession = (desktop, env, options) => startWith(desktop, env, { ...options, binary: TEST_BINARY });
// Keys timed in each scene, after the warm-up keys that are left out.
const KEYS = Number(process.env.MIRL_BENCH_KEYS ?? 300);
const WARMUP = 20;
const ready = '!!document.querySelector(".atelier .cm-content")';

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
  const prose = await session.run(typingProbe, [KEYS, 60, WARMUP]);
  // A 200,000-character scene in a new work.
  await session.click('.rail-library');
  // The library panel's code loads when it first opens in this process.
  await until(() => session.execute(`return [...document.querySelectorAll('.library-panel button')].some((b) => b.textContent === 'Créer un ouvrage')`), 20000, 'library panel');
  await session.execute(`[...document.querySelectorAll('.library-panel button')].find((b) => b.textContent === 'Créer un ouvrage').click(); return null;`);
  await session.type('.create-work input', 'Banc d’essai');
  await session.execute(`document.querySelector('.create-work button[type=submit]').click(); return null;`);
  await until(() => session.execute('return document.querySelector(".rail-work")?.getAttribute("aria-label")?.includes("Banc")'), 20000, 'new work');
  await until(() => session.execute(`return ${ready}`), 20000, 'editor');
  const filled = await session.run(FILL_SCENE);
  const long = await session.run(typingProbe, [Math.round((KEYS * 2) / 3), 80, WARMUP]);
  const bare = await session.run(BARE_PROBE, [Math.round(KEYS / 2), 60, WARMUP]);
  await session.stop();

  const ms = (x) => millis(x, 1);
  for (const r of [prose, long, bare]) if (!r.ok) throw new Error(`typing probe: ${r.value}`);
  console.log(`desktop webview (WebKitGTK), median of ${RUNS} starts; typing: ${WARMUP} warm-up keys left out of each scene`);
  console.log(`| measure | p50 | p95 |`);
  console.log(`|---|---|---|`);
  console.log(`| process start → page module running | ${ms(pct(starts.map((s) => s.module), 50))} | ${ms(pct(starts.map((s) => s.module), 95))} |`);
  console.log(`| process start → workspace drawn, prose example open | ${ms(pct(starts.map((s) => s.drawn), 50))} | ${ms(pct(starts.map((s) => s.drawn), 95))} |`);
  console.log(`| keystroke → "Enregistré", typing every 60 ms (${prose.value.saved.length} keys) | ${ms(pct(prose.value.saved, 50))} | ${ms(pct(prose.value.saved, 95))} |`);
  console.log(`| keystroke → next frame, prose example scene (${prose.value.frames.length} keys) | ${ms(pct(prose.value.frames, 50))} | ${ms(pct(prose.value.frames, 95))} |`);
  console.log(`| keystroke → next frame, 200,000-character scene (${long.value.frames.length} keys, ${filled.value}) | ${ms(pct(long.value.frames, 50))} | ${ms(pct(long.value.frames, 95))} |`);
  console.log(`| keystroke → "Enregistré", 200,000-character scene | ${ms(pct(long.value.saved, 50))} | ${ms(pct(long.value.saved, 95))} |`);
  console.log(`| keystroke → next frame, a bare editable element in the same page | ${ms(pct(bare.value, 50))} | ${ms(pct(bare.value, 95))} |`);
  const fig = (xs) => ({ p50: pct(xs, 50), p95: pct(xs, 95) });
  const where = 'desktop webview';
  reportGoal({ goal: 'keystroke → next frame, prose example open', where, measured: fig(prose.value.frames), peerName: 'a bare editable element', peer: fig(bare.value), limit: { at_most: 16.7 } });
  reportGoal({ goal: 'keystroke → next frame, 200,000-character scene', where, measured: fig(long.value.frames), peerName: 'a bare editable element', peer: fig(bare.value), limit: { at_most: 16.7 } });
  reportGoal({ goal: 'keystroke → "Enregistré", prose example open', where, measured: fig(prose.value.saved), peerName: 'the 120 ms save delay', peer: 120, limit: { at_most: 130 } });
  reportGoal({ goal: 'keystroke → "Enregistré", 200,000-character scene', where, measured: fig(long.value.saved), peerName: 'the 120 ms save delay', peer: 120, limit: { at_most: 130 } });
} finally {
  await desktop.stop();
}
