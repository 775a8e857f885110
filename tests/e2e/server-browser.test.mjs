// The browser edition served by mirl-server, opened in Chromium: the page
// boots under the host's policy, and that policy lets it reach its own relay
// and nothing else.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, openPage } from './lib/browser.mjs';
import { startMirlServer } from './lib/server.mjs';

const ROOM = 'e2e_' + 'r'.repeat(39);

describe('browser edition from mirl-server', () => {
  let server, other, browser;
  before(async () => {
    server = await startMirlServer();
    other = await startMirlServer({ web: null });
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close().catch(() => undefined);
    await other?.kill();
    await server?.kill();
  });

  test('the page boots and its sockets reach the room on its own origin only', async () => {
    const { page, response, errors } = await openPage(browser, server.url + '/');
    assert.equal(response.status(), 200);
    const csp = response.headers()['content-security-policy'];
    assert.match(csp, /connect-src 'self' https:\/\/\S+; /, 'the gateway stays; the relay is the page\'s own origin');
    await page.waitForFunction(
      () => document.documentElement.dataset.booted === 'true' || document.querySelector('.atelier') !== null,
      undefined,
      { timeout: 15000 },
    );
    const r = await page.evaluate(
      async ({ relay, foreign, room }) => {
        const violations = [];
        document.addEventListener('securitypolicyviolation', (v) => violations.push(v.violatedDirective));
        const open = (url) =>
          new Promise((resolve) => {
            const ws = new WebSocket(url);
            ws.binaryType = 'arraybuffer';
            ws.onopen = () => resolve(ws);
            ws.onerror = () => resolve(null);
          });
        const a = await open(`${relay}/${room}`);
        const b = await open(`${relay}/${room}`);
        const got = new Promise((resolve) => (b.onmessage = (e) => resolve(Array.from(new Uint8Array(e.data)))));
        a.send(new Uint8Array([2, 1, 255, 0]));
        const received = await got;
        const closed = new Promise((resolve) => (a.onclose = (e) => resolve(e.code)));
        a.send('text is refused');
        const textClose = await closed;
        let foreignOpened;
        try {
          foreignOpened = (await open(`${foreign}/${room}`)) !== null;
        } catch {
          foreignOpened = false;
        }
        b.close();
        return { received, textClose, foreignOpened, violations };
      },
      { relay: server.relay, foreign: other.relay, room: ROOM },
    );
    assert.deepEqual(r, { received: [2, 1, 255, 0], textClose: 1003, foreignOpened: false, violations: ['connect-src'] });
    assert.deepEqual(errors.filter((e) => !e.includes(other.relay.replace('ws://', ''))), []);
  });

  test('SIGTERM drains: the page sees "going away" and the server exits cleanly', async () => {
    const { page } = await openPage(browser, server.url + '/');
    const code = page.evaluate(
      ({ relay, room }) =>
        new Promise((resolve) => {
          const ws = new WebSocket(`${relay}/${room}`);
          ws.onopen = () => ((window.__relayOpen = true));
          ws.onclose = (e) => resolve(e.code);
        }),
      { relay: server.relay, room: ROOM },
    );
    await page.waitForFunction(() => window.__relayOpen === true);
    assert.equal(await server.stop(), 0);
    assert.equal(await code, 1001);
  });
});
