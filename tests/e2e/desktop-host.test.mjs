// The desktop host as the page meets it: served assets and policy, the page
// globals, the bridge, window commands and the close protocol.
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { connectionCounter } from './lib/loopback.mjs';
import { BUILD, launchHost, sleep, startDesktop, startSession, until } from './lib/desktop.mjs';
import { readJson, tempFolder } from './lib/files.mjs';

/** A loopback listener that only counts the connections it receives. */
describe('desktop host', () => {
  let desktop;
  let session;
  let copies;
  let copyFolder;
  before(async () => {
    desktop = await startDesktop();
    // The test build answers the folder chooser with this folder.
    copies = tempFolder('copies');
    copyFolder = copies.path;
    session = await startSession(desktop, { MIRL_TEST_COPY_FOLDER: copyFolder });
  });
  after(async () => {
    await session?.stop();
    await desktop?.stop();
    copies?.remove();
  });

  test('serves the page with the rewritten policy and read-only globals', async () => {
    const release = readJson(`${BUILD}/web/release.json`);
    const page = await session.run(`
      const res = await fetch('/index.html');
      const reader = await fetch('/recovery/index.html');
      const g = (n) => Object.getOwnPropertyDescriptor(globalThis, n);
      const before = globalThis.__MIRL_NATIVE_COPIES__;
      try { globalThis.__MIRL_NATIVE_COPIES__ = !before; } catch {}
      try { delete globalThis.__MIRL_NATIVE_COPIES__; } catch {}
      const releaseJson = await (await fetch('/release.json')).json();
      const missing = await fetch('/no/such/page');
      return {
        csp: res.headers.get('content-security-policy'),
        readerCsp: reader.headers.get('content-security-policy'),
        opening: (await (await fetch('/index.html')).text()).includes('Ouverture de l’atelier…'),
        drawn: !!document.querySelector('.atelier, .opening, .opening-failure'),
        release: globalThis.__MIRL_PACKAGED_RELEASE__,
        releaseJsonId: releaseJson.id,
        relay: globalThis.__MIRL_NATIVE_RELAY__,
        assistance: globalThis.__MIRL_NATIVE_ASSISTANCE__,
        exportFlag: globalThis.__MIRL_NATIVE_EXPORT__,
        copiesAfter: globalThis.__MIRL_NATIVE_COPIES__,
        copiesBefore: before,
        descriptor: g('__MIRL_NATIVE_COPIES__'),
        invoke: typeof globalThis.__MIRL_HOST__?.invoke,
        missingType: missing.headers.get('content-type'),
        missingBody: (await missing.text()).includes('Ouverture'),
      };`);
    assert.equal(page.ok, true, page.value);
    const v = page.value;
    assert.equal(v.opening, true, 'the served page shows the opening text');
    assert.equal(v.drawn, true);
    assert.match(v.csp, /^default-src 'self'; script-src 'self'; /);
    assert.match(v.csp, new RegExp(`connect-src 'self' https://\\S+ ${v.relay.replace(/[.]/g, '\\.')}/;`));
    assert.match(v.readerCsp, /script-src 'self' 'sha256-[A-Za-z0-9+/=]+'/);
    assert.equal(v.release, release.id);
    assert.equal(v.releaseJsonId, release.id);
    assert.match(v.relay, /^wss:\/\/[a-z0-9.-]+(:\d+)?\/relay$/);
    assert.equal(v.assistance, 'desktop');
    assert.equal(v.exportFlag, false);
    assert.equal(v.copiesAfter, v.copiesBefore);
    assert.equal(v.copiesBefore, true, 'the copy store is prepared on a normal start');
    assert.deepEqual(v.descriptor, { value: true, writable: false, enumerable: false, configurable: false });
    assert.equal(v.invoke, 'function');
    assert.equal(v.missingType, 'text/html;charset=utf-8');
    assert.equal(v.missingBody, true);
    await session.screenshot('desktop-opening');
  });

  test('the policy blocks inline scripts, eval and outside connections', async () => {
    const counter = await connectionCounter();
    try {
      const r = await session.run(`
        const s = document.createElement('script');
        s.textContent = 'window.__inlineRan = true';
        document.head.append(s);
        let evalRan = false;
        try { eval('evalRan = true'); } catch {}
        let fetchFailed = false;
        try { await fetch(args[0]); } catch { fetchFailed = true; }
        let socketFailed = false;
        try { new WebSocket(args[0].replace('http', 'ws')); } catch { socketFailed = true; }
        await new Promise((r) => setTimeout(r, 300));
        return { inline: window.__inlineRan === true, evalRan, fetchFailed };`, [counter.url]);
      assert.equal(r.ok, true, r.value);
      assert.deepEqual(r.value, { inline: false, evalRan: false, fetchFailed: true });
      assert.equal(counter.count(), 0, 'no connection reached the outside server');
    } finally {
      counter.close();
    }
  });

  test('leaving the origin and opening windows do nothing', async () => {
    const counter = await connectionCounter();
    try {
      const r = await session.run(`
        const opened = window.open(args[0]);
        const a = document.createElement('a');
        a.href = args[0]; a.target = '_blank'; a.textContent = 'out';
        document.body.append(a);
        a.click();
        a.remove();
        location.href = args[0];
        await new Promise((r) => setTimeout(r, 800));
        return { opened: opened === null };`, [counter.url]);
      assert.equal(r.ok, true, r.value);
      assert.equal(r.value.opened, true);
      await sleep(300);
      assert.match(await session.url(), /^app:\/\/localhost\//);
      assert.equal(counter.count(), 0, 'no connection, not even a pre-connection');
      assert.equal((await desktop.windows()).length, 1);
    } finally {
      counter.close();
    }
  });

  test('the bridge rejects unknown commands and bad arguments with strings', async () => {
    const r = await session.run(`
      const out = [];
      for (const [c, a] of [['no_such_command', {}], ['writing_fullscreen', {}], ['writing_fullscreen', { leave: 'yes' }],
                            ['file_export_request', { action: 'finish', body: '{}' }]]) {
        try { await __MIRL_HOST__.invoke(c, a); out.push('resolved'); }
        catch (e) { out.push(typeof e === 'string' ? e : 'not a string: ' + e); }
      }
      // The host's handler lives in the bridge's own script world: neither the page nor a frame
      // of it can post to it at all.
      const frame = document.createElement('iframe');
      document.body.append(frame);
      const reachable = [window, frame.contentWindow].filter((w) => w.webkit?.messageHandlers?.mirl !== undefined);
      frame.remove();
      out.push(reachable.length);
      return out;`);
    assert.equal(r.ok, true, r.value);
    const [unknown, missing, mistyped, exportRefused, reachable] = r.value;
    assert.match(unknown, /no_such_command/);
    assert.match(missing, /`leave`/);
    assert.match(mistyped, /`leave`/);
    assert.equal(exportRefused, 'MIRL_FILE_EXPORT_FAILED');
    assert.equal(reachable, 0, 'no page world holds the host handler');
  });

  test('the recovery reader is handed over exactly as installed', async () => {
    const r = await session.run(`return await __MIRL_HOST__.invoke('mirl_recovery_reader');`);
    assert.equal(r.ok, true, r.value);
    assert.equal(r.value, readFileSync(`${BUILD}/recovery/index.html`, 'utf8'));
  });

  test('copies: choose a folder, write both slots, read them back, forget the grant', async () => {
    const r = await session.run(`
      const invoke = (c, a) => __MIRL_HOST__.invoke(c, a);
      const b64url = (bytes) => btoa(String.fromCharCode(...bytes)).replace(/\\+/g, '-').replace(/\\//g, '_').replace(/=+$/, '');
      const copy = (fill) => { const b = new Uint8Array(64).fill(fill); b.set(new TextEncoder().encode('MIRLPK2\\n')); return b; };
      const chosen = await invoke('copy_choose');
      const allowed = await invoke('copy_permission', { id: chosen.id });
      const a = await invoke('copy_write', { id: chosen.id, requestId: crypto.randomUUID(), slot: 0, ciphertext: b64url(copy(1)) });
      const b = await invoke('copy_write', { id: chosen.id, requestId: crypto.randomUUID(), slot: 1, ciphertext: b64url(copy(2)) });
      const cancelled = crypto.randomUUID();
      await invoke('copy_cancel', { requestId: cancelled });
      let afterCancel;
      try { await invoke('copy_write', { id: chosen.id, requestId: cancelled, slot: 1, ciphertext: b64url(copy(3)) }); afterCancel = 'written'; }
      catch (e) { afterCancel = e; }
      await invoke('copy_forget', { id: chosen.id });
      const allowedAfter = await invoke('copy_permission', { id: chosen.id });
      let refused;
      try { await invoke('copy_write', { id: chosen.id, requestId: crypto.randomUUID(), slot: 0, ciphertext: b64url(copy(4)) }); refused = 'written'; }
      catch (e) { refused = e; }
      return { chosen, allowed, a, b, afterCancel, allowedAfter, refused };`);
    assert.equal(r.ok, true, r.value);
    const v = r.value;
    assert.equal(v.chosen.kind, 'native-directory');
    assert.equal(v.allowed, true);
    assert.equal(v.a.bytes, 64);
    assert.equal(v.afterCancel, 'MIRL_COPY_CANCELLED');
    assert.equal(v.allowedAfter, false);
    assert.equal(v.refused, 'MIRL_COPY_PERMISSION');
    const files = readdirSync(copyFolder).sort();
    assert.deepEqual(files, [`Mirl-${v.chosen.id}-A.mirl`, `Mirl-${v.chosen.id}-B.mirl`], 'no temporary file is left');
    const slotB = readFileSync(join(copyFolder, files[1]));
    assert.equal(slotB.subarray(0, 8).toString('latin1'), 'MIRLPK2\n');
    assert.ok(slotB.subarray(8).every((x) => x === 2), 'slot B holds the second copy, byte for byte');
    assert.ok(readFileSync(join(copyFolder, files[0])).subarray(8).every((x) => x === 1));
  });

  test('writing_fullscreen enters and leaves', async () => {
    const width = () => session.execute('return window.innerWidth');
    const invoke = (leave) => session.run(`return await __MIRL_HOST__.invoke('writing_fullscreen', { leave: args[0] });`, [leave]);
    const normal = await width();
    assert.equal((await invoke(true)).value, null);
    await sleep(500);
    assert.equal(await width(), normal, 'leave on a window that is not fullscreen keeps it so');
    await invoke(false);
    await until(async () => (await width()) === 1400, 5000, 'fullscreen');
    await session.screenshot('desktop-fullscreen');
    await invoke(false);
    await until(async () => (await width()) === normal, 5000, 'leaving fullscreen');
  });

  test('a close request with a ready page asks the page and waits for finish_close', async () => {
    // Hold the page's own close handling back (a capturing listener on the
    // target runs first), so the host's side can be watched on its own.
    await session.execute(`
      window.__closeEvents = 0;
      globalThis.addEventListener('MIRL_NATIVE_CLOSE', (e) => {
        e.stopImmediatePropagation();
        window.__closeEvents += 1; window.__closeDetail = e.detail ?? null;
      }, { capture: true });
      globalThis.__MIRL_CLOSE_HANDLER_READY__ = true;`);
    assert.equal(await desktop.closeWindow(), true);
    await until(() => session.execute('return window.__closeEvents === 1'), 5000, 'MIRL_NATIVE_CLOSE');
    await sleep(500);
    assert.equal((await desktop.windows()).length, 1, 'the window stays until the page finishes');
    assert.equal(await session.execute('return window.__closeDetail'), null);
    // Asked after this script answered: the window may be gone before a reply could be sent.
    await session.execute(`setTimeout(() => __MIRL_HOST__.invoke('finish_close'), 50); return null;`);
    await until(async () => (await desktop.windows()).length === 0, 5000, 'the window to close');
  });
});

describe('desktop host without WebDriver', () => {
  test('closing before the page is ready closes at once and exits 0', async () => {
    const desktop = await startDesktop();
    try {
      const host = launchHost(desktop);
      await until(async () => (await desktop.windows()).length === 1, 10000, 'the window');
      assert.equal(await desktop.closeWindow(), true);
      const { code } = await Promise.race([host.exited, sleep(10000).then(() => ({ code: 'timeout' }))]);
      if (code === 'timeout') host.child.kill();
      assert.equal(code, 0, host.output());
    } finally {
      await desktop.stop();
    }
  });
});
