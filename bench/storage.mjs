// Storage figures in real Chromium: save latency beside a bare strict IndexedDB put, and opening
// a large journal beside applying its merged state. Prints figures, asserts nothing about time.
import { join } from 'node:path';
import { launchBrowser } from '../tests/e2e/lib/browser.mjs';
import { bundlePage, servePage } from '../tests/e2e/lib/pages.mjs';
import { ROOT } from '../tests/e2e/lib/paths.mjs';
import { ms, percentile } from './lib/stats.mjs';

const server = await servePage(await bundlePage(join(ROOT, 'bench', 'pages', 'storage-page.ts')));
const browser = await launchBrowser();
try {
  const page = await (await browser.newContext()).newPage();
  await page.goto(server.origin);
  await page.waitForFunction(() => 'storageBench' in globalThis);
  const save = await page.evaluate(() => globalThis.storageBench.saveLatency());
  const p = (xs) => `p50 ${ms(percentile(xs, 50))} p95 ${ms(percentile(xs, 95))}`;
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
} finally {
  await browser.close();
  await server.close();
}
