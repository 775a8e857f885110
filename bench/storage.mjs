// Storage figures in real Chromium: save latency beside a bare strict IndexedDB put, and opening
// a large journal beside applying its merged state. Prints figures, asserts nothing about time.
import { join } from 'node:path';
import { launchBrowser } from '../tests/e2e/lib/browser.mjs';
import { startDesktop, startSession } from '../tests/e2e/lib/desktop.mjs';
import { reportGoal } from './lib/goals.mjs';
import { bundlePage, servePage } from '../tests/e2e/lib/pages.mjs';
import { ROOT } from '../tests/e2e/lib/paths.mjs';
import { ms, percentile } from './lib/stats.mjs';

const RUNS = Number(process.env.MIRL_BENCH_RUNS ?? 9);
const PLAIN_RUNS = Math.max(3, Math.ceil(RUNS / 3));
const p = (xs) => `p50 ${ms(percentile(xs, 50))} p95 ${ms(percentile(xs, 95))}`;
const summary = (xs) => ({ p50: percentile(xs, 50), p95: percentile(xs, 95) });

/** Prints the opening figures of one engine and records the goal beside its floor. */
function reportOpen(where, o) {
  console.log(`open the largest work in ${where}: ${o.records} records, ${o.characters} characters, merged state ${(o.mergedBytes / 1e6).toFixed(1)} MB`);
  console.log(`| Writer.open to an editable scene, replaying every record (${o.plain.length} runs) | ${p(o.plain)} |`);
  console.log(`| Writer.open to an editable scene, from the kept merged state (${o.withMerged.length} runs) | ${p(o.withMerged)} |`);
  console.log(`| floor: AES-GCM decryption of the merged state's bytes | ${p(o.decrypt)} |`);
  console.log(`| floor: Y.applyUpdate of the merged state | ${p(o.apply)} |`);
  console.log(`| outside the floor: a bare IndexedDB read of the kept record and its Blob's bytes | ${p(o.bareRead)} |`);
  console.log(`| of an opening: database and key | ${p(o.steps.database)} |`);
  console.log(`| of an opening: the one read and its decryption | ${p(o.steps.read)} |`);
  console.log(`| of an opening: apply and read the work | ${p(o.steps.apply)} |`);
  console.log(`| writing the merged state (encode, seal, one write) | ${ms(o.keepMs)} |`);
  reportGoal({ goal: 'open the largest work', where, measured: summary(o.withMerged), peer: summary(o.floor), peerName: 'decryption + Y.applyUpdate of its merged state', limit: { ratio: 1.5 } });
}

const script = await bundlePage(join(ROOT, 'bench', 'pages', 'storage-page.ts'));
const server = await servePage(script);
const browser = await launchBrowser();
try {
  const page = await (await browser.newContext()).newPage();
  await page.goto(server.origin);
  await page.waitForFunction(() => 'storageBench' in globalThis);
  const save = await page.evaluate(() => globalThis.storageBench.saveLatency());
  console.log(`storage in Chromium, update ~${save.updateSize} B`);
  console.log(`| edit → "saved" (includes the 120 ms coalescing) | ${p(save.timed)} |`);
  console.log(`| edit → flush → "saved" | ${p(save.flushed)} |`);
  console.log(`| bare strict IndexedDB put, same size | ${p(save.bare)} |`);
  const big = await page.evaluate(() => globalThis.storageBench.largeJournal());
  const mb = (n) => `${(n / 1e6).toFixed(1)} MB`;
  console.log(`journal of ${big.records} records, ${big.characters} characters, ${mb(big.bytes)} of updates`);
  console.log(`| Writer.open | ${ms(big.openMs)} (scene ${big.complete ? 'complete' : 'INCOMPLETE'}; load ${ms(big.loadMs)}, replay ${ms(big.replayMs)}) |`);
  console.log(`| Y.applyUpdate of the merged state (${mb(big.mergedBytes)}) | ${ms(big.applyMs)} |`);
  console.log(`| archive.read | ${ms(big.readMs)}, ${(big.bytes / 1e6 / (big.readMs / 1000)).toFixed(1)} MB/s, ${big.readRecords} records |`);
  console.log(`| key of an earlier release replaced, every record sealed again (one open) | ${ms(big.migrateMs)} |`);
  console.log(`| load of the same journal afterwards, key wrapped | ${ms(big.wrappedLoadMs)} (before: ${ms(big.loadMs)}) |`);
  reportOpen('Chromium', await page.evaluate(([runs, plain]) => globalThis.storageBench.openLargest(runs, plain), [RUNS, PLAIN_RUNS]));
} finally {
  await browser.close();
  await server.close();
}

// The desktop webview: the same page script run inside the app's own page.
{
  const desktop = await startDesktop();
  let session;
  try {
    session = await startSession(desktop);
    await session.execute(`${script}; return null;`);
    // Building and opening the largest work many times outlasts WebDriver's default 30 s.
    await session.cmd('POST', '/timeouts', { script: 900_000 });
    const answer = await session.run('return await globalThis.storageBench.openLargest(args[0], args[1]);', [RUNS, PLAIN_RUNS]);
    if (!answer.ok) throw new Error(`openLargest: ${answer.value}`);
    reportOpen('desktop webview', answer.value);
  } finally {
    await session?.stop();
    await desktop.stop();
  }
}
