// Serves the built browser edition on loopback, as any static server would,
// and drives Debian's Chromium through playwright-core. Never downloads a browser.
import { createHash } from 'node:crypto';
import { existsSync, readFileSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { join, resolve, sep } from 'node:path';
import { chromiumArgs, chromiumPath } from './chromium.mjs';
import { checkAccessibility } from './axe.mjs';
import { saveScreenshot } from './files.mjs';
import { BUILD, ROOT, SHOTS, WEB } from './paths.mjs';

export { BUILD, ROOT, SHOTS, WEB };

// playwright-core is a dependency of the front end, not of the repository root.
const { chromium } = createRequire(join(ROOT, 'web', 'package.json'))('playwright-core');

/**
 * The policy the desktop host sends, for an edition whose only connections are its own origin:
 * no gateway or relay sources yet.
 */
export const BROWSER_POLICY =
  "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; font-src 'self'; " +
  "img-src 'self' blob: data:; connect-src 'self'; worker-src 'self'; object-src 'none'; " +
  "frame-src 'none'; base-uri 'none'; form-action 'none'";

/** Content types by extension, as the desktop host serves them. */
export const CONTENT_TYPES = {
  '.html': 'text/html;charset=utf-8',
  '.js': 'text/javascript;charset=utf-8',
  '.css': 'text/css;charset=utf-8',
  '.woff2': 'font/woff2',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
  '.json': 'application/json',
  '.txt': 'text/plain;charset=utf-8',
};

/** The content type the host gives a path. */
export function contentTypeFor(path) {
  const dot = path.lastIndexOf('.');
  const ext = dot > path.lastIndexOf('/') ? path.slice(dot) : '';
  return CONTENT_TYPES[ext] ?? 'application/octet-stream';
}

/** Hash sources of a page's inline scripts, so the policy admits them and nothing else. */
export function inlineScriptHashes(html) {
  const hashes = [];
  const re = /<script\b([^>]*)>([\s\S]*?)<\/script>/gi;
  for (let m; (m = re.exec(html)); ) {
    if (/\bsrc\s*=/.test(m[1])) continue;
    hashes.push(`'sha256-${createHash('sha256').update(m[2], 'utf8').digest('base64')}'`);
  }
  return hashes;
}

/** The policy with extra sources appended to `script-src`. */
export function policyWithScriptHashes(policy, hashes) {
  if (hashes.length === 0) return policy;
  return policy.replace(/(^|; )script-src [^;]*/, (directive) => `${directive} ${hashes.join(' ')}`);
}

function isFileIn(root, path) {
  const full = resolve(root, '.' + path);
  if (full !== root && !full.startsWith(root + sep)) return null;
  try {
    return statSync(full).isFile() ? full : null;
  } catch {
    return null;
  }
}

/** The file a request path names; unknown paths are the page itself, as in the desktop host. */
export function resolveRequest(root, rawPath) {
  let path;
  try {
    path = decodeURIComponent(new URL(rawPath, 'http://127.0.0.1').pathname);
  } catch {
    path = '/';
  }
  if (path.includes('\0')) path = '/';
  if (path.endsWith('/')) path += 'index.html';
  for (const candidate of [path, path + '.html', path + '/index.html']) {
    const full = isFileIn(root, candidate);
    if (full) return { path: candidate, full };
  }
  return { path: '/index.html', full: join(root, 'index.html') };
}

/** A static server for `root` on 127.0.0.1 and a free port (or `port`, to come back on the same origin). */
export async function startServer({ root = WEB, policy = BROWSER_POLICY, port: wanted = 0 } = {}) {
  const base = resolve(root);
  if (!existsSync(join(base, 'index.html'))) throw new Error(`no built front end in ${base}: run node build.mjs in web/`);
  const server = createServer((req, res) => {
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, { allow: 'GET, HEAD', 'content-type': 'text/plain;charset=utf-8' }).end('Method not allowed\n');
      return;
    }
    const { path, full } = resolveRequest(base, req.url ?? '/');
    let body;
    try {
      body = readFileSync(full);
    } catch {
      res.writeHead(404, { 'content-type': 'text/plain;charset=utf-8' }).end('Not found\n');
      return;
    }
    const type = contentTypeFor(path);
    const headers = { 'content-type': type, 'cache-control': 'no-cache', 'x-content-type-options': 'nosniff' };
    // Workers are governed by the policy of their own response, so scripts carry it too.
    if (type.startsWith('text/html')) {
      headers['content-security-policy'] = policyWithScriptHashes(policy, inlineScriptHashes(body.toString('utf8')));
    } else if (type.startsWith('text/javascript')) {
      headers['content-security-policy'] = policy;
    }
    headers['content-length'] = body.length;
    res.writeHead(200, headers);
    res.end(req.method === 'HEAD' ? undefined : body);
  });
  const sockets = new Set();
  server.on('connection', (s) => {
    sockets.add(s);
    s.on('close', () => sockets.delete(s));
  });
  await new Promise((r, reject) => {
    server.once('error', reject);
    server.listen(wanted, '127.0.0.1', r);
  });
  const { port } = server.address();
  return {
    port,
    url: `http://127.0.0.1:${port}`,
    async close() {
      for (const s of sockets) s.destroy();
      await new Promise((r) => server.close(r));
    },
  };
}

/** A headless Chromium that reaches loopback only. */
export function launchBrowser() {
  return chromium.launch({ executablePath: chromiumPath(), headless: true, args: chromiumArgs({ loopbackOnly: true }) });
}

/**
 * Opens `url` in a fresh context and records what the page reports: console errors,
 * uncaught exceptions and failed requests. `init` runs before the page's scripts.
 */
export async function openPage(browser, url, { viewport = { width: 1280, height: 800 }, init } = {}) {
  const context = await browser.newContext({ viewport, locale: 'fr-FR', serviceWorkers: 'allow' });
  // A script of the test that runs before the page's own, in every page of the context.
  if (init) await context.addInitScript(init);
  const page = await context.newPage();
  const errors = [];
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(`console: ${m.text()}`);
  });
  page.on('pageerror', (e) => errors.push(`exception: ${e.message}`));
  page.on('requestfailed', (r) => errors.push(`request failed: ${r.url()} ${r.failure()?.errorText ?? ''}`));
  const response = await page.goto(url, { waitUntil: 'load' });
  return { context, page, response, errors };
}

/**
 * Saves a screenshot of `page` as build/screenshots/<name>.png, then checks the screen with
 * axe-core in the four themes: a serious or critical violation fails the test.
 */
export async function screenshot(page, name) {
  const file = saveScreenshot(name, await page.screenshot());
  await checkAccessibility(page, name);
  return file;
}

/** The server and a browser together; `stop` ends both, and is safe to call twice. */
export async function startEdition(options = {}) {
  const server = await startServer(options);
  let browser;
  try {
    browser = await launchBrowser();
  } catch (e) {
    await server.close();
    throw e;
  }
  const contexts = new Set();
  let stopped = false;
  return {
    server,
    browser,
    url: server.url,
    async open(path = '/', pageOptions) {
      const opened = await openPage(browser, server.url + path, pageOptions);
      contexts.add(opened.context);
      return opened;
    },
    async stop() {
      if (stopped) return;
      stopped = true;
      for (const c of contexts) await c.close().catch(() => undefined);
      await browser.close().catch(() => undefined);
      await server.close();
    },
  };
}
