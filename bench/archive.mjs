// Archive benchmark: bench/archive-bench.ts in headless Chromium and in the desktop webview, with
// the peak memory of the page's process around each step, and `age` on a file of the same size.
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchBrowser } from '../tests/e2e/lib/browser.mjs';
import { startDesktop, startSession } from '../tests/e2e/lib/desktop.mjs';
import { bundlePage, servePage } from '../tests/e2e/lib/pages.mjs';
import { ROOT } from '../tests/e2e/lib/paths.mjs';
import { median } from './lib/stats.mjs';

const RUNS = Number(process.env.MIRL_BENCH_RUNS ?? 3);
// The page script has no imports or exports left once bundled, so the desktop run can inject it as it is.
const script = await bundlePage(join(ROOT, 'bench', 'pages', 'archive-page.ts'));
const mb = (bytes) => (bytes / 1e6).toFixed(1);
const rate = (bytes, ms) => ((bytes / 1e6) / (ms / 1000)).toFixed(0);

// Process tree and peak resident memory, from /proc.
function children(pid) {
  const out = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (ppid === pid) out.push(Number(name));
    } catch { /* gone */ }
  }
  return out;
}
function descendants(pid) {
  const all = [];
  for (let queue = [pid]; queue.length; ) {
    const next = children(queue.shift());
    all.push(...next);
    queue.push(...next);
  }
  return all;
}
const cmdline = (pid) => { try { return readFileSync(`/proc/${pid}/cmdline`, 'utf8').replace(/\0/g, ' '); } catch { return ''; } };
const statusKb = (pid, field) => Number(readFileSync(`/proc/${pid}/status`, 'utf8').match(new RegExp(`${field}:\\s+(\\d+)`))[1]);

/** Runs every step, measuring the page process's peak resident memory above its level before each step. */
async function runSteps(call, locate, label, collect = async () => {}) {
  const results = {};
  // The work is built first, so the page's process is the one that grew.
  const prepared = await call('prepareWork');
  const pagePid = locate();
  const measure = async (name) => {
    await collect();
    writeFileSync(`/proc/${pagePid}/clear_refs`, '5');
    const before = statusKb(pagePid, 'VmRSS');
    const value = await call(name);
    const peak = statusKb(pagePid, 'VmHWM');
    return { ...value, peakMiB: (peak - before) / 1024 };
  };
  const samples = { writeWork: [], readWork: [], replayWork: [], encrypt: [], decrypt: [] };
  let readPeak = 0, replayPeak = 0, decryptPeak = 0, fileBytes = 0;
  for (let i = 0; i < RUNS; i++) {
    const w = await measure('writeWork');
    fileBytes = w.bytes;
    samples.writeWork.push(w.ms);
    const r = await measure('readWork');
    samples.readWork.push(r.ms);
    readPeak = Math.max(readPeak, r.peakMiB);
    const d = await measure('decryptWork');
    decryptPeak = Math.max(decryptPeak, d.peakMiB);
    const p = await measure('replayWork');
    samples.replayWork.push(p.ms);
    replayPeak = Math.max(replayPeak, p.peakMiB);
    const c = await call('rawCrypto');
    samples.encrypt.push(c.encryptMs);
    samples.decrypt.push(c.decryptMs);
  }
  await call('dropWork');
  const shop = await call('prepareWorkshop');
  const shopSamples = { write: [], read: [] };
  let shopBytes = 0, shopPeak = 0;
  for (let i = 0; i < RUNS; i++) {
    const w = await measure('writeWorkshop');
    shopBytes = w.bytes;
    shopSamples.write.push(w.ms);
    const r = await measure('readWorkshop');
    shopSamples.read.push(r.ms);
    shopPeak = Math.max(shopPeak, r.peakMiB);
  }
  results.label = label;
  results.work = { updates: prepared.updates, fileBytes, write: median(samples.writeWork), read: median(samples.readWork), replay: median(samples.replayWork), encrypt: median(samples.encrypt), decrypt: median(samples.decrypt), readPeak, replayPeak, decryptPeak };
  results.workshop = { works: shop.works, fileBytes: shopBytes, write: median(shopSamples.write), read: median(shopSamples.read), readPeak: shopPeak };
  return results;
}

function ageFigures(bytes) {
  const dir = mkdtempSync(join(tmpdir(), 'mirl-age-'));
  try {
    const plain = join(dir, 'plain');
    writeFileSync(plain, Buffer.alloc(bytes, 7).map((_, i) => (i * 2654435761) >>> 24));
    execFileSync('age-keygen', ['-o', join(dir, 'key.txt')], { stdio: 'ignore' });
    const recipient = readFileSync(join(dir, 'key.txt'), 'utf8').match(/public key: (\S+)/)[1];
    const enc = [], dec = [];
    for (let i = 0; i < Math.max(RUNS, 5); i++) {
      let t = performance.now();
      spawnSync('age', ['-r', recipient, '-o', join(dir, 'sealed'), plain]);
      enc.push(performance.now() - t);
      t = performance.now();
      spawnSync('age', ['-d', '-i', join(dir, 'key.txt'), '-o', join(dir, 'opened'), join(dir, 'sealed')]);
      dec.push(performance.now() - t);
    }
    return { encrypt: median(enc), decrypt: median(dec) };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

const all = [];

// Chromium: the bench page from loopback (a secure context, as the edition is).
{
  const server = await servePage(script);
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage();
    await page.goto(server.origin);
    await page.waitForFunction(() => '__mirlArchiveBench' in globalThis);
    // The page's renderer: the largest renderer of the browser this process started, once the work is built.
    const locate = () => descendants(process.pid).filter((p) => cmdline(p).includes('--type=renderer')).sort((a, b) => statusKb(b, 'VmRSS') - statusKb(a, 'VmRSS'))[0];
    // Garbage of earlier steps is collected first, so each peak is the step's own.
    const cdp = await page.context().newCDPSession(page);
    const collect = () => cdp.send('HeapProfiler.collectGarbage');
    all.push(await runSteps((name) => page.evaluate((n) => globalThis.__mirlArchiveBench(n), name), locate, 'Chromium', collect));
  } finally {
    await browser.close();
    await server.close();
  }
}

// The desktop webview: the same script run in the app's page.
{
  const desktop = await startDesktop();
  let session;
  try {
    session = await startSession(desktop);
    await session.execute(`${script}; return null;`);
    const locate = () => descendants(session.driver.pid).filter((p) => cmdline(p).includes('WebKitWebProcess')).sort((a, b) => statusKb(b, 'VmRSS') - statusKb(a, 'VmRSS'))[0];
    const call = async (name) => {
      const answer = await session.run('return await globalThis.__mirlArchiveBench(args[0]);', [name]);
      if (!answer.ok) throw new Error(`${name}: ${answer.value}`);
      return answer.value;
    };
    all.push(await runSteps(call, locate, 'desktop webview'));
  } finally {
    await session?.stop();
    await desktop.stop();
  }
}

const age = ageFigures(all[0].work.fileBytes);
console.log(`\nWork archive: ${all[0].work.updates} updates, ${mb(all[0].work.fileBytes)} MB file; workshop: ${all[0].workshop.works} works, ${mb(all[0].workshop.fileBytes)} MB file (medians of ${RUNS})`);
console.log('| engine | measure | time | MB/s | peak memory above start |');
console.log('|---|---|---|---|---|');
for (const r of all) {
  const w = r.work;
  const s = r.workshop;
  console.log(`| ${r.label} | writeArchive | ${w.write.toFixed(0)} ms | ${rate(w.fileBytes, w.write)} | |`);
  console.log(`| ${r.label} | readArchive | ${w.read.toFixed(0)} ms | ${rate(w.fileBytes, w.read)} | ${w.readPeak.toFixed(0)} MiB |`);
  console.log(`| ${r.label} | of which the work check alone (replay) | ${w.replay.toFixed(0)} ms | ${rate(w.fileBytes, w.replay)} | ${w.replayPeak.toFixed(0)} MiB |`);
  console.log(`| ${r.label} | the platform's decryption of the file alone | | | ${w.decryptPeak.toFixed(0)} MiB |`);
  console.log(`| ${r.label} | raw AES-GCM encrypt + decrypt, same bytes | ${(w.encrypt + w.decrypt).toFixed(0)} ms (${w.encrypt.toFixed(0)} + ${w.decrypt.toFixed(0)}) | ${rate(w.fileBytes, w.encrypt)} / ${rate(w.fileBytes, w.decrypt)} | |`);
  console.log(`| ${r.label} | writeWorkshop, 20 works | ${s.write.toFixed(0)} ms | ${rate(s.fileBytes, s.write)} | |`);
  console.log(`| ${r.label} | readWorkshop, 20 works | ${s.read.toFixed(0)} ms | ${rate(s.fileBytes, s.read)} | ${s.readPeak.toFixed(0)} MiB |`);
}
console.log(`| age (X25519) | encrypt + decrypt, same size | ${(age.encrypt + age.decrypt).toFixed(0)} ms (${age.encrypt.toFixed(0)} + ${age.decrypt.toFixed(0)}) | ${rate(all[0].work.fileBytes, age.encrypt)} / ${rate(all[0].work.fileBytes, age.decrypt)} | |`);
console.log(`One plaintext copy of the work archive is ${mb(all[0].work.fileBytes - 36)} MB.`);
