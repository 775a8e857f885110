// The desktop app against an outsider: one writer per profile, a bridge that prototype tricks
// cannot read or alter, and downloads that never escape the download folder.
import assert from 'node:assert/strict';
import { existsSync, lstatSync, readFileSync, readdirSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { connect } from 'node:net';
import { BUILD, TEST_BINARY, freePort, launchHost, sleep, startDesktop, startSession, startSessionBus, until } from './lib/desktop.mjs';
import { tempFolder } from './lib/files.mjs';

const exitWithin = (host, ms) => Promise.race([host.exited, sleep(ms).then(() => ({ code: 'still running' }))]);

describe('one writer per profile', () => {
  let desktop;
  before(async () => {
    desktop = await startDesktop();
  });
  after(async () => desktop?.stop());

  const closeFirst = async (first) => {
    assert.equal(await desktop.closeWindow(), true);
    assert.equal((await exitWithin(first, 10000)).code, 0, first.output());
  };

  test('with a D-Bus session a second launch hands over to the first and ends with 0', async () => {
    const bus = await startSessionBus(desktop);
    try {
      const env = { DBUS_SESSION_BUS_ADDRESS: bus.address };
      const first = launchHost(desktop, env);
      await until(async () => (await desktop.windows()).length === 1, 15000, 'the first window');
      const second = launchHost(desktop, env);
      const { code } = await exitWithin(second, 10000);
      assert.equal(code, 0, second.output());
      await sleep(500);
      assert.equal((await desktop.windows()).length, 1, 'never a second window');
      assert.equal(first.child.exitCode, null, 'the first one still runs');
      await closeFirst(first);
    } finally {
      await bus.stop();
    }
  });

  test('without D-Bus a second process finds the profile taken, says so and ends with 1', async () => {
    const first = launchHost(desktop);
    await until(async () => (await desktop.windows()).length === 1, 15000, 'the first window');
    const second = launchHost(desktop);
    const { code } = await exitWithin(second, 10000);
    assert.equal(code, 1, second.output());
    assert.match(second.output(), /MIRL is already open with the works in .*app\.mirl\.writer: close that window before starting it again\./);
    assert.equal((await desktop.windows()).length, 1, 'never a second window');
    await closeFirst(first);
  });
});

/** Whether something accepts connections on 127.0.0.1:`port`. */
const listening = (port) =>
  new Promise((resolve) => {
    const socket = connect({ host: '127.0.0.1', port });
    socket.once('connect', () => {
      socket.destroy();
      resolve(true);
    });
    socket.once('error', () => resolve(false));
  });

describe('the shipped program and the inspector variables', () => {
  test('no inspector port opens, whatever the environment asks', async () => {
    const desktop = await startDesktop();
    try {
      for (const [binary, shipped] of [
        [join(BUILD, 'mirl'), true],
        // The test build keeps them: its inspector's web port shows the check sees an open one.
        [TEST_BINARY, false],
      ]) {
        const [inspector, http] = [await freePort(), await freePort()];
        const host = launchHost(desktop, { WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspector}`, WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${http}` }, { binary });
        try {
          await until(async () => (await desktop.windows()).length === 1, 15000, 'the window');
          if (shipped) {
            // Nothing announces a port that never opens: give the engine its time.
            await sleep(1500);
            assert.equal(await listening(inspector), false, 'no inspector port');
            assert.equal(await listening(http), false, 'no inspector web port');
          } else {
            await until(() => listening(http), 10000, 'the test build\'s inspector web port');
          }
        } finally {
          assert.equal(await desktop.closeWindow(), true);
          const { code } = await exitWithin(host, 10000);
          if (code === 'still running') host.child.kill();
        }
      }
    } finally {
      await desktop.stop();
    }
  });
});

describe('the desktop app against page scripts and planted links', () => {
  let desktop;
  let session;
  let copies;
  before(async () => {
    desktop = await startDesktop();
    copies = tempFolder('copies');
    session = await startSession(desktop, { MIRL_TEST_COPY_FOLDER: copies.path });
  });
  after(async () => {
    await session?.stop();
    await desktop?.stop();
    copies?.remove();
  });

  test('prototype tricks before invoke change no call and learn nothing', async () => {
    const r = await session.run(`
      const invoke = (c, a) => __MIRL_HOST__.invoke(c, a);
      const granted = (await invoke('copy_choose')).id;
      // The app may still be finishing its start (keys, copies, a first save); its own work would
      // touch the replaced members too. Wait for half a second in which nothing resolves an object.
      for (let tries = 0; tries < 30; tries++) {
        let touched = false;
        Object.defineProperty(Object.prototype, 'then', { get() { touched = true; }, configurable: true });
        await new Promise((settle) => setTimeout(settle, 500));
        delete Object.prototype.then;
        if (!touched) break;
      }
      const answers = Object.create(null);
      // The log itself must not touch what is replaced: a null-prototype table and a counter.
      const apply = Reflect.apply;
      const log = Object.create(null);
      let logged = 0;
      const note = (what) => { log[logged++] = what; };
      const undo = [];
      const replace = (target, name, make) => {
        const before = Object.getOwnPropertyDescriptor(target, name);
        Object.defineProperty(target, name, { ...make(before), configurable: true });
        undo.push(() => (before ? Object.defineProperty(target, name, before) : delete target[name]));
      };
      const spyValue = (target, name) => replace(target, name, (d) => ({ writable: true, value: function (...a) { note(name); return apply(d.value, this, a); } }));
      const spyAccessor = (target, name) => replace(target, name, (d) => ({
        get() { note('get ' + name); return apply(d.get, this, []); },
        set(v) { note('set ' + name); if (d.set) apply(d.set, this, [v]); },
      }));
      // Members a serialiser, a message or a table of calls would touch.
      for (const name of ['toJSON', 'token', 'frame', 'command', 'arguments', 'id', 'resolve', 'reject', 'then', '0', '1', '2'])
        replace(Object.prototype, name, () => ({ get() { note('get ' + name); }, set() { note('set ' + name); } }));
      for (const name of ['0', '1', '2']) replace(Array.prototype, name, () => ({ get() { note('array get ' + name); }, set() { note('array set ' + name); } }));
      spyValue(JSON, 'stringify'); spyValue(JSON, 'parse');
      spyValue(Reflect, 'apply'); spyValue(Reflect, 'ownKeys'); spyValue(Object, 'keys');
      spyValue(Function.prototype, 'call'); spyValue(Function.prototype, 'apply'); spyValue(Function.prototype, 'bind');
      spyValue(String.prototype, 'charCodeAt'); spyValue(String.prototype, 'indexOf'); spyValue(String.prototype, 'slice'); spyValue(String, 'fromCharCode');
      spyValue(Number.prototype, 'toString');
      spyValue(MessagePort.prototype, 'postMessage'); spyValue(EventTarget.prototype, 'addEventListener'); spyValue(EventTarget.prototype, 'dispatchEvent');
      spyValue(Event.prototype, 'stopImmediatePropagation'); spyValue(Array, 'isArray'); spyValue(Object, 'create');
      spyAccessor(MessageEvent.prototype, 'data'); spyAccessor(MessageEvent.prototype, 'ports'); spyAccessor(MessagePort.prototype, 'onmessage');
      spyValue(Object, 'getOwnPropertyDescriptor');
      const from = logged;
      let getterRan = false;
      try {
        const calls = [
          invoke('copy_permission', { id: granted }),
          invoke('copy_permission', { id: granted.replace(/.$/, (c) => (c === '0' ? '1' : '0')) }),
          invoke('writing_fullscreen', { leave: true }),
          invoke('copy_permission', { get id() { getterRan = true; return granted; } }).catch((e) => e),
          invoke('copy_permission', { id: granted, toJSON: () => ({ id: 'other' }) }).catch((e) => e),
          // Quotes, backslashes, control characters and a pair of surrogates still make well-formed JSON.
          invoke('copy_permission', { id: granted + '"\\\\\\u0001\\ud83d\\ude00' }).catch((e) => e),
        ];
        // One by one: the test's own Promise.all would look up "then" on its array of answers.
        for (let i = 0; i < calls.length; i++) answers[i] = await calls[i];
      } finally {
        const to = logged;
        while (undo.length) undo.pop()();
        var seen = [];
        for (let i = from; i < to; i++) seen.push(log[i]);
      }
      return { answers: Array.from({ length: 6 }, (_, i) => answers[i]), seen, getterRan };`);
    assert.equal(r.ok, true, r.value);
    const { answers, seen, getterRan } = r.value;
    assert.deepEqual(answers.slice(0, 3), [true, false, null], 'each call reached the host as made');
    assert.equal(answers[3], 'Invalid arguments for command copy_permission', 'a getter is refused, never run');
    assert.equal(getterRan, false);
    assert.equal(answers[4], 'Invalid arguments for command copy_permission');
    assert.equal(answers[5], false, 'an odd string reaches the host whole, as another grant');
    assert.deepEqual(seen, [], 'no replaced member ran during the calls');
  });

  test('a link at the download name is never followed, and only the page’s own blobs download', async () => {
    const downloads = existsSync(join(desktop.home, 'Downloads')) ? join(desktop.home, 'Downloads') : desktop.home;
    const victim = join(desktop.home, 'victim.txt');
    writeFileSync(victim, 'untouched');
    symlinkSync(victim, join(downloads, 'references.json'));
    symlinkSync(join(desktop.home, 'nowhere.txt'), join(downloads, 'manuscrit.md'));
    // One save at a time, as the page makes them: a second link click would cancel the first.
    const save = async (href, name) => {
      const r = await session.run(`
        const a = document.createElement('a');
        a.href = args[0].startsWith('blob-of:') ? URL.createObjectURL(new Blob([args[0].slice(8)])) : args[0];
        a.download = args[1]; document.body.append(a); a.click(); a.remove(); return null;`, [href, name]);
      assert.equal(r.ok, true, r.value);
    };
    const landed = (name) => until(() => existsSync(join(downloads, name)), 15000, name);
    await save('blob-of:{"cartes":1}', 'references.json');
    await landed('references (2).json');
    await save('blob-of:# Titre', 'manuscrit.md');
    await landed('manuscrit (2).md');
    assert.equal(readFileSync(join(downloads, 'references (2).json'), 'utf8'), '{"cartes":1}');
    assert.equal(readFileSync(join(downloads, 'manuscrit (2).md'), 'utf8'), '# Titre');
    assert.equal(readFileSync(victim, 'utf8'), 'untouched');
    assert.ok(lstatSync(join(downloads, 'references.json')).isSymbolicLink());
    assert.equal(existsSync(join(desktop.home, 'nowhere.txt')), false, 'the dangling link was not followed');
    // Nothing signals a download that never starts: give each its time.
    await save('/release.json', 'release.json');
    await sleep(1000);
    await save('data:text/plain,outside', 'outside.txt');
    await sleep(1000);
    assert.equal(existsSync(join(downloads, 'release.json')), false, 'a page resource is not downloaded');
    assert.equal(existsSync(join(downloads, 'outside.txt')), false, 'a data: address is not downloaded');
    assert.equal(lstatSync(join(downloads, 'references (2).json')).mode & 0o777, 0o600);
    const staging = join(desktop.home, 'cache', 'app.mirl.writer', 'downloads');
    assert.deepEqual(existsSync(staging) ? readdirSync(staging) : [], [], 'nothing left in the staging folder');
  });
});
