// The browser edition as a user's browser meets it: the built files served by a
// plain static server on loopback, opened in Chromium.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { request } from 'node:http';
import { join, relative } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { connectionCounter } from './lib/loopback.mjs';
import { BROWSER_POLICY, contentTypeFor, inlineScriptHashes, startEdition, screenshot, WEB } from './lib/browser.mjs';

const OPENING = 'Ouverture de l’atelier…';

function walk(dir) {
  return readdirSync(dir).flatMap((name) => {
    const full = join(dir, name);
    return statSync(full).isDirectory() ? walk(full) : [full];
  });
}

/** A request with the path sent exactly as written, which fetch would normalise. */
function raw(base, path, method = 'GET') {
  const { hostname, port } = new URL(base);
  return new Promise((resolve, reject) => {
    const req = request({ hostname, port, path, method }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    });
    req.on('error', reject);
    req.end();
  });
}

/** A loopback listener that only counts the connections it receives. */
describe('browser edition', () => {
  let edition;
  before(async () => {
    edition = await startEdition();
  });
  after(async () => {
    await edition?.stop();
  });

  test('serves every built file byte for byte with its type, and the policy on pages and scripts', async () => {
    const files = walk(WEB).map((full) => '/' + relative(WEB, full).split('\\').join('/'));
    for (const ext of ['.html', '.js', '.css', '.woff2', '.svg', '.png', '.webmanifest', '.json', '.txt']) {
      assert.ok(files.some((f) => f.endsWith(ext)), `the build has a ${ext} file`);
    }
    for (const path of files) {
      const res = await raw(edition.url, path);
      assert.equal(res.status, 200, path);
      assert.equal(res.headers['content-type'], contentTypeFor(path), path);
      assert.ok(res.body.equals(readFileSync(join(WEB, path))), `${path} is served unchanged`);
      const csp = res.headers['content-security-policy'];
      if (path.endsWith('.js')) assert.equal(csp, BROWSER_POLICY, path);
      else if (path.endsWith('.html')) {
        const hashes = inlineScriptHashes(res.body.toString('utf8'));
        const expected = hashes.length
          ? BROWSER_POLICY.replace("script-src 'self'", `script-src 'self' ${hashes.join(' ')}`)
          : BROWSER_POLICY;
        assert.equal(csp, expected, path);
      } else assert.equal(csp, undefined, path);
    }
    assert.equal(contentTypeFor('/manifest.webmanifest'), 'application/manifest+json');
    assert.equal(contentTypeFor('/chunk.js'), 'text/javascript;charset=utf-8');
  });

  test('unknown paths and paths that climb out answer the page; only reading is allowed', async () => {
    const page = readFileSync(join(WEB, 'index.html'));
    for (const path of ['/no/such/page', '/', '/index', '/../../../etc/passwd', '/%2e%2e/%2e%2e/package.json', '/%E0%A4%A']) {
      const res = await raw(edition.url, path);
      assert.equal(res.status, 200, path);
      assert.equal(res.headers['content-type'], 'text/html;charset=utf-8', path);
      assert.ok(res.body.equals(page), `${path} answers index.html`);
    }
    const recovery = await raw(edition.url, '/recovery');
    assert.ok(recovery.body.equals(readFileSync(join(WEB, 'recovery', 'index.html'))), 'a folder answers its own page');
    const posted = await raw(edition.url, '/index.html', 'POST');
    assert.equal(posted.status, 405);
    const head = await raw(edition.url, '/index.html', 'HEAD');
    assert.equal(head.status, 200);
    assert.equal(head.body.length, 0);
  });

  test('the page opens, its module runs and nothing reports an error', async () => {
    const { page, response, errors } = await edition.open('/');
    assert.equal(response.status(), 200);
    assert.match(await response.text(), new RegExp(OPENING));
    assert.match(await page.title(), /^Mirl — Atelier d’écriture$/);
    // The opening screen gives way to the workspace once the shell grows; either shows the module ran.
    await page.waitForFunction(
      () => document.documentElement.dataset.booted === 'true' || document.querySelector('.atelier') !== null,
      undefined,
      { timeout: 15000 },
    );
    const shown = await page.evaluate(() => ({
      opening: document.querySelector('.opening')?.textContent ?? null,
      workspace: document.querySelector('.atelier') !== null,
    }));
    assert.ok(shown.opening === OPENING || shown.workspace, JSON.stringify(shown));
    // Fonts and styles are part of loading: wait for them before judging errors.
    await page.evaluate(() => document.fonts.ready.then(() => undefined));
    await screenshot(page, 'browser-edition-opening');
    assert.deepEqual(errors, []);
  });

  test('the policy is enforced in the page: no inline script, no eval, no other origin', async () => {
    const others = await connectionCounter();
    try {
      const { page } = await edition.open('/');
      // Scripts run by the test driver are exempt from the policy; code they hand to the page is not.
      const r = await page.evaluate(async (outside) => {
        const violations = [];
        document.addEventListener('securitypolicyviolation', (v) => violations.push(v.violatedDirective));
        setTimeout('window.__timerRan = true', 0);
        const s = document.createElement('script');
        s.textContent = 'window.__inlineRan = true';
        document.head.append(s);
        let fetchFailed = false;
        try {
          await fetch(outside);
        } catch {
          fetchFailed = true;
        }
        await new Promise((done) => setTimeout(done, 300));
        return { timer: window.__timerRan === true, inline: window.__inlineRan === true, fetchFailed, violations: violations.sort() };
      }, others.url);
      assert.deepEqual(r, {
        timer: false,
        inline: false,
        fetchFailed: true,
        violations: ['connect-src', 'script-src', 'script-src-elem'],
      });
      assert.equal(others.count(), 0, 'no connection reached the other origin');
    } finally {
      await others.close();
    }
  });
});
