// The browser edition's start in headless Chromium beside a bare page with an inline module,
// both served by the same loopback server: navigation → first page script, the workspace drawn,
// and the memory of the browser's processes once the page is at rest. A fresh browser and
// profile for every start, as the first visit of a day. MIRL_BENCH_COMPARE_WEB names another built
// front end (an earlier one, for before and after figures), measured in the same rounds.
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchBrowser, startServer } from '../tests/e2e/lib/browser.mjs';
import { sleep } from '../tests/e2e/lib/desktop.mjs';
import { reportGoal } from './lib/goals.mjs';
import { median, percentile } from './lib/stats.mjs';

const RUNS = Number(process.env.MIRL_BENCH_RUNS ?? 7);

function descendants(pid) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch {
      /* gone */
    }
  }
  const out = [pid];
  for (let i = 0; i < out.length; i++) out.push(...(children.get(out[i]) ?? []));
  return out;
}

function pssMiB(pids) {
  let total = 0;
  for (const pid of pids) {
    try {
      total += Number(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8').match(/^Pss:\s+(\d+)/m)[1]);
    } catch {
      /* gone */
    }
  }
  return total / 1024;
}

// The bare page: what the desktop bench's bare window loads, from a static server.
const bareRoot = mkdtempSync(join(tmpdir(), 'mirl-bare-page-'));
writeFileSync(join(bareRoot, 'index.html'), "<!doctype html><p>Ouverture</p><script type=module>performance.mark('mirl:module')</script>");
const edition = await startServer();
const barePage = await startServer({ root: bareRoot });
const compared = process.env.MIRL_BENCH_COMPARE_WEB ? await startServer({ root: process.env.MIRL_BENCH_COMPARE_WEB }) : null;

async function once(url, workspace) {
  const browser = await launchBrowser();
  try {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'fr-FR' });
    const page = await context.newPage();
    await page.goto(url, { waitUntil: 'commit' });
    const module = await page.waitForFunction(() => performance.getEntriesByName('mirl:module')[0]?.startTime, null, { polling: 5, timeout: 30000 });
    let drawn = NaN;
    if (workspace) {
      const handle = await page.waitForFunction(() => (document.querySelector('.atelier .cm-content') ? performance.now() : 0), null, {
        polling: 5,
        timeout: 30000,
      });
      drawn = await handle.jsonValue();
    }
    await sleep(1500);
    return { module: await module.jsonValue(), workspace: drawn, pss: pssMiB(descendants(process.pid).slice(1)) };
  } finally {
    await browser.close();
  }
}

try {
  const configs = [
    ['browser edition', edition.url, true],
    ['bare page with an inline module', barePage.url, false],
  ];
  if (compared) configs.push(['compared front end', compared.url, true]);
  const runs = configs.map(() => []);
  // Interleaved, so that both see the same load of a shared machine.
  for (let i = 0; i < RUNS; i++) for (const [c, [, url, workspace]] of configs.entries()) runs[c].push(await once(url, workspace));
  const summary = (samples) => ({ p50: median(samples), p95: percentile(samples, 95) });
  const rows = configs.map(([name], c) => ({
    name,
    module: summary(runs[c].map((r) => r.module)),
    workspace: summary(runs[c].map((r) => r.workspace)),
    pss: summary(runs[c].map((r) => r.pss)),
  }));
  console.log(`browser start-up in headless Chromium, ${RUNS} first visits of each (fresh browser and profile), ms from navigation, p50 / p95; memory 1.5 s after the workspace was drawn (the bare page: after its module ran)`);
  console.log('| page | first page script | workspace drawn | PSS MiB (all browser processes) |');
  console.log('|---|---|---|---|');
  const ms = (v) => (Number.isNaN(v.p50) ? '—' : `${v.p50.toFixed(0)} / ${v.p95.toFixed(0)}`);
  for (const r of rows) console.log(`| ${r.name} | ${ms(r.module)} | ${ms(r.workspace)} | ${r.pss.p50.toFixed(1)} / ${r.pss.p95.toFixed(1)} |`);
  const [app, bare] = rows;
  const peerName = 'a bare page with an inline module';
  reportGoal({ goal: 'first page script', where: 'Chromium', measured: app.module, peer: bare.module, peerName, limit: { ratio: 1.15 } });
  reportGoal({ goal: 'memory (PSS, all processes) with the workspace drawn', where: 'Chromium', measured: app.pss, peer: bare.pss, peerName, limit: { ratio: 1.15 }, unit: 'MiB' });
} finally {
  await compared?.close();
  await barePage.close();
  await edition.close();
  rmSync(bareRoot, { recursive: true, force: true });
}
