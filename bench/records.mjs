// Records figures: a genesis record of a 20,000-record journal in Chromium, and the recovery
// reader opening the largest allowed archive and rebuilding its latest and oldest versions, in
// Chromium from a local file and in the desktop webview. Prints figures, asserts nothing.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launchBrowser } from '../tests/e2e/lib/browser.mjs';
import { startDesktop, startSession } from '../tests/e2e/lib/desktop.mjs';
import { tempFolder } from '../tests/e2e/lib/files.mjs';
import { bundlePage, servePage } from '../tests/e2e/lib/pages.mjs';
import { BUILD, ROOT } from '../tests/e2e/lib/paths.mjs';
import { median, ms } from './lib/stats.mjs';

const RUNS = Number(process.env.MIRL_BENCH_RUNS ?? 3);
const folder = tempFolder('records-bench');

// In the reader page: one action, timed until the status line shows the rebuilt work again and the
// page has drawn it.
const READER_STEP = `
  const [action, value] = arguments;
  const done = arguments[arguments.length - 1];
  const status = document.querySelector('#status');
  const t0 = performance.now();
  const finished = () => /SHA-256/.test(status.textContent) || /refusée|indisponible|refused|unavailable/i.test(status.textContent);
  const observer = new MutationObserver(() => {
    if (document.querySelector('#archive-cancel').disabled && finished()) {
      observer.disconnect();
      // Shown means drawn: the next frame includes laying out the text area.
      requestAnimationFrame(() => setTimeout(() => done({ ms: performance.now() - t0, status: status.textContent, characters: document.querySelector('#manuscript').value.length }), 0));
    }
  });
  observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
  if (action === 'open') {
    document.querySelector('#archive-code').value = value;
    document.querySelector('#archive-open').click();
  } else {
    const select = document.querySelector('#version-select');
    select.value = value;
    select.dispatchEvent(new Event('change'));
  }`;

async function readerRuns(step, setFile, versions) {
  const rows = { open: [], latest: [], oldest: [] };
  let characters = {};
  for (let i = 0; i < RUNS; i++) {
    await setFile();
    const open = await step('open');
    if (!/SHA-256/.test(open.status)) throw new Error(`the reader did not open the archive: ${open.status}`);
    rows.open.push(open.ms);
    const latest = await step('version', versions.latest);
    rows.latest.push(latest.ms);
    const oldest = await step('version', versions.oldest);
    rows.oldest.push(oldest.ms);
    characters = { archived: open.characters, latest: latest.characters, oldest: oldest.characters };
  }
  return { rows, characters };
}

try {
  const server = await servePage(await bundlePage(join(ROOT, 'bench', 'pages', 'records-page.ts')));
  const browser = await launchBrowser();
  try {
    const page = await (await browser.newContext()).newPage();
    await page.goto(server.origin);
    await page.waitForFunction(() => 'recordsBench' in globalThis);
    const g = await page.evaluate((runs) => globalThis.recordsBench.genesis(runs), RUNS);
    console.log(`genesis record in Chromium: journal of ${g.records} records and ${g.versions} versions, ${(g.bytes / 1e6).toFixed(1)} MB committed; medians of ${RUNS}`);
    console.log('| step | time |');
    console.log('|---|---|');
    console.log(`| genesisCertificate (read, hash, replay, Markdown, sign) | ${ms(median(g.total), 0)} |`);
    console.log(`| of which archive.read (decrypting every record) | ${ms(median(g.read), 0)} |`);
    console.log(`| of which the journal commitment (one SHA-256 over its bytes) | ${ms(median(g.hash), 1)} |`);
  } finally {
    await browser.close();
    await server.close();
  }

  // The archives, made in Node by the app's own archive writer.
  const out = join(BUILD, 'bench', 'largest-archive.mjs');
  mkdirSync(join(BUILD, 'bench'), { recursive: true });
  writeFileSync(out, await bundlePage(join(ROOT, 'bench', 'lib', 'largest-archive.ts'), { platform: 'node' }));
  const { makeLargestArchive } = await import(pathToFileURL(out).href);
  for (const shape of ['typed', 'pasted']) {
    const file = join(folder.path, `${shape}.mirl`);
    const archive = await makeLargestArchive(shape, (bytes) => writeFileSync(file, bytes));
    const chromium = await inChromium(file, archive.code);
    const webview = await inWebview(file, archive.code, chromium.versions);
    const what = shape === 'typed' ? 'typed one word per record' : 'pasted 8 KiB per record';
    console.log(`recovery reader, largest work archive ${what}: ${(archive.bytes / 1e6).toFixed(1)} MB, ${archive.updates} records, ${(archive.characters / 1e6).toFixed(2)} M characters; medians of ${RUNS}`);
    console.log('| step | Chromium (local file) | desktop webview |');
    console.log('|---|---|---|');
    console.log(`| open: decrypt, check by replay, rebuild and show the archived state | ${ms(median(chromium.rows.open), 0)} | ${ms(median(webview.rows.open), 0)} |`);
    console.log(`| rebuild and show the latest version | ${ms(median(chromium.rows.latest), 0)} | ${ms(median(webview.rows.latest), 0)} |`);
    console.log(`| rebuild and show the oldest version | ${ms(median(chromium.rows.oldest), 0)} | ${ms(median(webview.rows.oldest), 0)} |`);
  }
} finally {
  folder.remove();
}

async function inChromium(file, code) {
  const browser = await launchBrowser();
  try {
    const context = await browser.newContext({ offline: true });
    const reader = await context.newPage();
    await reader.goto(pathToFileURL(join(BUILD, 'web', 'recovery', 'index.html')).href);
    const step = (action, value) =>
      reader.evaluate(([script, args]) => new Promise((resolve) => new Function(script).apply(null, [...args, resolve])), [READER_STEP, [action, value ?? code]]);
    const setFile = () => reader.locator('#archive-file').setInputFiles(file);
    // A first opening lists the version ids: newest first after the archived state.
    await setFile();
    await step('open');
    const ids = await reader.locator('#version-select option').evaluateAll((os) => os.map((o) => o.value).slice(1));
    const versions = { latest: ids[0], oldest: ids[ids.length - 1] };
    return { ...(await readerRuns(step, setFile, versions)), versions };
  } finally {
    await browser.close();
  }
}

async function inWebview(file, code, versions) {
  const desktop = await startDesktop();
  try {
    const session = await startSession(desktop, {}, { ready: '!!document.querySelector(".atelier .cm-content")' });
    try {
      // Showing millions of characters in a text area takes the webview longer than WebDriver's default.
      await session.cmd('POST', '/timeouts', { script: 600_000 });
      await session.cmd('POST', '/url', { url: 'app://localhost/recovery/index.html' });
      const step = (action, value) => session.cmd('POST', '/execute/async', { script: READER_STEP, args: [action, value ?? code] });
      return await readerRuns(step, () => session.type('#archive-file', file), versions);
    } finally {
      await session.stop();
    }
  } finally {
    await desktop.stop();
  }
}
