// The same typing as bench/workspace-desktop.mjs, in the browser edition in Chromium: keystroke →
// next frame and keystroke → "Enregistré" with the prose example open and in a 200,000-character
// scene. MIRL_BENCH_WEB serves another build of the front end (to compare two builds).
import { WEB, startEdition } from '../tests/e2e/lib/browser.mjs';
import { reportGoal } from './lib/goals.mjs';
import { ms, percentile as pct } from './lib/stats.mjs';
import { BARE_PROBE, FILL_SCENE, TYPING_PROBE } from './lib/typing-probe.mjs';

const KEYS = Number(process.env.MIRL_BENCH_KEYS ?? 300);
const WARMUP = 20;
const inPage = (body, args = []) => `(async (args) => { ${body} })(${JSON.stringify(args)})`;

const edition = await startEdition({ root: process.env.MIRL_BENCH_WEB || WEB });
try {
  const { page } = await edition.open('/');
  await page.waitForSelector('.atelier .cm-content', { timeout: 30000 });
  await page.click('.rail-library');
  await page.waitForFunction(() => document.querySelectorAll('.library-panel .book').length === 3, null, { timeout: 20000 });
  await page.evaluate(() => [...document.querySelectorAll('.book-open')].find((b) => b.textContent.includes('Tide Clock')).click());
  await page.waitForFunction(() => document.querySelector('.rail-work')?.getAttribute('aria-label')?.includes('Tide Clock'), null, { timeout: 20000 });
  await page.waitForSelector('.atelier .cm-content', { timeout: 20000 });
  await page.waitForTimeout(1000);
  const prose = await page.evaluate(inPage(TYPING_PROBE, [KEYS, 60, WARMUP]));

  await page.click('.rail-library');
  await page.evaluate(() => [...document.querySelectorAll('.library-panel button')].find((b) => b.textContent === 'Créer un ouvrage').click());
  await page.fill('.create-work input', 'Banc d’essai');
  await page.click('.create-work button[type=submit]');
  await page.waitForFunction(() => document.querySelector('.rail-work')?.getAttribute('aria-label')?.includes('Banc'), null, { timeout: 20000 });
  await page.waitForSelector('.atelier .cm-content', { timeout: 20000 });
  const filled = await page.evaluate(inPage(FILL_SCENE));
  const long = await page.evaluate(inPage(TYPING_PROBE, [Math.round((KEYS * 2) / 3), 80, WARMUP]));
  const bare = await page.evaluate(inPage(BARE_PROBE, [Math.round(KEYS / 2), 60, WARMUP]));

  const row = (name, xs) => `| ${name} (${xs.length} keys) | ${ms(pct(xs, 50), 1)} | ${ms(pct(xs, 95), 1)} |`;
  console.log(`browser edition in headless Chromium; typing: ${WARMUP} warm-up keys left out of each scene`);
  console.log('| measure | p50 | p95 |');
  console.log('|---|---|---|');
  console.log(row('keystroke → next frame, prose example scene', prose.frames));
  console.log(row('keystroke → "Enregistré", typing every 60 ms, prose example', prose.saved));
  console.log(row(`keystroke → next frame, 200,000-character scene (${filled})`, long.frames));
  console.log(row('keystroke → "Enregistré", 200,000-character scene', long.saved));
  console.log(row('keystroke → next frame, a bare editable element in the same page', bare));
  const fig = (xs) => ({ p50: pct(xs, 50), p95: pct(xs, 95) });
  const where = 'Chromium';
  reportGoal({ goal: 'keystroke → next frame, prose example open', where, measured: fig(prose.frames), peerName: 'a bare editable element', peer: fig(bare), limit: { at_most: 16.7 } });
  reportGoal({ goal: 'keystroke → next frame, 200,000-character scene', where, measured: fig(long.frames), peerName: 'a bare editable element', peer: fig(bare), limit: { at_most: 16.7 } });
  reportGoal({ goal: 'keystroke → "Enregistré", prose example open', where, measured: fig(prose.saved), peerName: 'the 120 ms save delay', peer: 120, limit: { at_most: 130 } });
  reportGoal({ goal: 'keystroke → "Enregistré", 200,000-character scene', where, measured: fig(long.saved), peerName: 'the 120 ms save delay', peer: 120, limit: { at_most: 130 } });
} finally {
  await edition.stop();
}
