// Structure operations on the work at its limits in headless Chromium and inside the real app's
// page in the desktop webview, each beside one full read of the work view in the same page.
import { launchBrowser } from '../tests/e2e/lib/browser.mjs';
import { startDesktop, startSession } from '../tests/e2e/lib/desktop.mjs';
import { bundlePage, servePage } from '../tests/e2e/lib/pages.mjs';
import { ROOT } from '../tests/e2e/lib/paths.mjs';
import { join } from 'node:path';
import { reportGoal } from './lib/goals.mjs';
import { percentile } from './lib/stats.mjs';

const GOAL_MS = 5;
// The page script has no imports or exports left once bundled, so the desktop run can inject it as it is.
const script = await bundlePage(join(ROOT, 'bench', 'pages', 'model-page.ts'));
const figure = (samples) => ({ p50: percentile(samples, 50), p95: percentile(samples, 95) });

/** Builds the work in the page, then times the full read and every operation; reports each. */
async function measure(call, where) {
  const work = await call('prepare');
  console.log(
    `${where}: ${work.chapters} chapters, ${work.scenes} scenes, ${(work.characters / 1e6).toFixed(2)} M characters, ` +
      `built in ${work.buildMs.toFixed(0)} ms; the page's clock steps by ${work.clockMs.toFixed(3)} ms`,
  );
  const full = figure(await call('fullRead'));
  for (const { name, samples, meanMs, extra } of await call('operations')) {
    reportGoal({
      goal: `structure operation ${name}`,
      where,
      measured: figure(samples),
      peer: full,
      peerName: 'one full read of the work view',
      limit: { at_most: GOAL_MS },
    });
    console.log(`  mean ${meanMs.toFixed(2)} ms over ${samples.length} runs${extra ? `; ${extra}` : ''}`);
  }
  await call('drop');
}

// Chromium: the bench page from loopback.
{
  const server = await servePage(script);
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage();
    await page.goto(server.origin);
    await page.waitForFunction(() => '__mirlModelBench' in globalThis);
    await measure((name) => page.evaluate((n) => globalThis.__mirlModelBench(n), name), 'Chromium');
  } finally {
    await browser.close();
    await server.close();
  }
}

// The desktop webview: the same script run in the app's page, beside the app's own work.
{
  const desktop = await startDesktop();
  let session;
  try {
    session = await startSession(desktop);
    await session.execute(`${script}; return null;`);
    const call = async (name) => {
      const answer = await session.run('return await globalThis.__mirlModelBench(args[0]);', [name]);
      if (!answer.ok) throw new Error(`${name}: ${answer.value}`);
      return answer.value;
    };
    await measure(call, 'desktop webview');
  } finally {
    await session?.stop();
    await desktop.stop();
  }
}
