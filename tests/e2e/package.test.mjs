// The Debian package as a user gets it: built from this build, checked by Debian's own tools,
// unpacked into a temporary root (never installed into the system) and started from there.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { BUILD, ROOT, TEST_BINARY, launchHost, startDesktop, startSession, until } from './lib/desktop.mjs';
import { saveScreenshot, tempFolder } from './lib/files.mjs';

const sh = (cmd, args, options = {}) => execFileSync(cmd, args, { encoding: 'utf8', maxBuffer: 64 << 20, ...options });

/** Every file below `dir`, as paths relative to it. */
function filesBelow(dir, prefix = '') {
  return readdirSync(join(dir, prefix)).flatMap((name) => {
    const rel = prefix ? `${prefix}/${name}` : name;
    return statSync(join(dir, rel)).isDirectory() ? filesBelow(dir, rel) : [rel];
  });
}

describe('the mirl package', () => {
  const out = tempFolder('packages');
  const root = tempFolder('package-root');
  let deb;
  let desktop;
  before(() => {
    const built = sh('bash', [join(ROOT, 'packaging', 'build-deb.sh'), BUILD, out.path]).trim().split('\n');
    deb = built.find((p) => /\/mirl_[^/]+\.deb$/.test(p));
    assert.ok(deb, `a mirl package among ${built.join(', ')}`);
    sh('dpkg-deb', ['-x', deb, root.path]);
  });
  after(async () => {
    await desktop?.stop();
    out.remove();
    root.remove();
  });

  test('its control data names the program, its version and the WebKitGTK 4.1 and GTK 3 packages', () => {
    const field = (name) => sh('dpkg-deb', ['--field', deb, name]).trim();
    assert.equal(field('Package'), 'mirl');
    assert.equal(field('Version'), '0.1.0');
    const depends = field('Depends').split(/,\s*/).map((d) => d.split(' ')[0]);
    for (const needed of ['libwebkit2gtk-4.1-0', 'libgtk-3-0', 'libjavascriptcoregtk-4.1-0', 'libbrotli1']) assert.ok(depends.includes(needed), needed);
    assert.match(sh('dpkg-deb', ['--info', deb]), /Installed-Size: \d+/);
  });

  test('it holds the program, its resources, menu entry, metadata, icons, manual and notices, owned by root', () => {
    const listing = sh('dpkg-deb', ['--contents', deb]).trim().split('\n');
    const entries = new Map(listing.map((line) => {
      const parts = line.split(/\s+/);
      return [parts.slice(5).join(' ').replace(/^\.\//, '/'), { mode: parts[0], owner: parts[1] }];
    }));
    const expected = [
      '/usr/bin/mirl',
      '/usr/share/mirl/recovery/index.html',
      '/usr/share/applications/app.mirl.writer.desktop',
      '/usr/share/metainfo/app.mirl.writer.metainfo.xml',
      '/usr/share/icons/hicolor/scalable/apps/app.mirl.writer.svg',
      ...[16, 24, 32, 48, 64, 128, 256, 512].map((s) => `/usr/share/icons/hicolor/${s}x${s}/apps/app.mirl.writer.png`),
      '/usr/share/man/man1/mirl.1.gz',
      '/usr/share/doc/mirl/copyright',
      '/usr/share/doc/mirl/THIRD_PARTY_NOTICES.txt',
    ];
    if (existsSync(join(BUILD, 'assistance', 'native-assistance.mjs'))) {
      expected.push('/usr/share/mirl/assistance/native-assistance.mjs', '/usr/share/mirl/assistance/bun');
    }
    for (const path of expected) assert.ok(entries.has(path), `${path} is in the package`);
    for (const [path, { mode, owner }] of entries) {
      assert.equal(owner, 'root/root', path);
      assert.doesNotMatch(mode, /^.{5}w|^.{8}w/, `${path} is writable only by its owner`);
    }
    assert.match(entries.get('/usr/bin/mirl').mode, /^-rwxr-xr-x/);
    // Each icon has the size its folder names.
    for (const s of [16, 48, 512]) {
      const size = sh('identify', ['-format', '%wx%h', join(root.path, `usr/share/icons/hicolor/${s}x${s}/apps/app.mirl.writer.png`)]);
      assert.equal(size, `${s}x${s}`);
    }
    assert.ok(readFileSync(join(root.path, 'usr/share/mirl/recovery/index.html')).equals(readFileSync(join(BUILD, 'web', 'recovery', 'index.html'))));
    assert.match(sh('zcat', [join(root.path, 'usr/share/man/man1/mirl.1.gz')]), /^\.TH MIRL 1 .*"Mirl 0\.1\.0"/m);
  });

  test('the desktop entry and the AppStream metadata pass Debian’s validators', () => {
    sh('desktop-file-validate', [join(root.path, 'usr/share/applications/app.mirl.writer.desktop')]);
    sh('appstreamcli', ['validate', '--no-net', '--explain', join(root.path, 'usr/share/metainfo/app.mirl.writer.metainfo.xml')]);
    const entry = readFileSync(join(root.path, 'usr/share/applications/app.mirl.writer.desktop'), 'utf8');
    assert.match(entry, /^Exec=mirl$/m);
    assert.match(entry, /^Icon=app\.mirl\.writer$/m);
    const meta = readFileSync(join(root.path, 'usr/share/metainfo/app.mirl.writer.metainfo.xml'), 'utf8');
    assert.match(meta, /<screenshot type="default">/);
    assert.match(meta, /<release version="0\.1\.0"/);
  });

  test('the unpacked mirl opens its window on the workshop and closes cleanly', async () => {
    desktop = await startDesktop();
    const host = launchHost(desktop, {}, { binary: join(root.path, 'usr/bin/mirl') });
    try {
      await until(async () => (await desktop.windows()).some((w) => /\bMIRL$/.test(w)), 20000, 'the window');
      // The library's databases appear only once the page booted and opened the library.
      const webview = join(desktop.env.XDG_DATA_HOME, 'app.mirl.writer', 'webview');
      await until(() => existsSync(webview) && filesBelow(webview).some((f) => /indexeddb/i.test(f)), 30000, 'the library databases');
      // The workspace is drawn once the screen holds more than the empty window's few colours.
      const shot = await until(() => {
        const png = spawnSync('import', ['-window', 'root', 'png:-'], { env: desktop.env, maxBuffer: 64 << 20 }).stdout;
        const colours = Number(spawnSync('identify', ['-format', '%k', 'png:-'], { input: png, encoding: 'utf8' }).stdout);
        return colours > 400 ? png : null;
      }, 30000, 'the workspace drawn');
      saveScreenshot('package-installed-window', shot);
      assert.ok(await desktop.closeWindow(), 'the window manager was asked to close the window');
      const { code } = await Promise.race([host.exited, new Promise((_, reject) => setTimeout(() => reject(new Error(`no exit: ${host.output()}`)), 20000))]);
      assert.equal(code, 0, host.output());
    } finally {
      host.child.kill();
    }
  });

  test('from the unpacked tree the host hands out the installed recovery reader, and refuses it once changed', async () => {
    // The test build (never shipped) beside the unpacked program finds the same resource folder.
    const binary = join(root.path, 'usr/bin/mirl-test');
    copyFileSync(TEST_BINARY, binary);
    execFileSync('chmod', ['755', binary]);
    desktop ??= await startDesktop();
    let session = await startSession(desktop, {}, { binary, ready: '!!document.querySelector(".atelier .cm-content")' });
    const reader = join(root.path, 'usr/share/mirl/recovery/index.html');
    try {
      await session.click('.rail-library');
      await until(() => session.execute('return document.querySelectorAll(".library-panel .book").length === 3'), 20000, 'the examples');
      const titles = await session.execute('return [...document.querySelectorAll(".library-panel .book-title")].map((e) => e.textContent)');
      assert.equal(titles.length, 3);
      await session.screenshot('package-installed-library-fr');
      if (existsSync(join(BUILD, 'assistance', 'bun'))) {
        assert.ok(readFileSync(join(root.path, 'usr/share/mirl/assistance/bun')).equals(readFileSync(join(BUILD, 'assistance', 'bun'))));
        assert.equal(statSync(join(root.path, 'usr/share/mirl/assistance/bun')).mode & 0o777, 0o755);
      }
      await session.click('.rail-library');
      await session.click('.rail-settings');
      await session.click('.panel-tabs [role=tab]:nth-child(3)');
      await until(() => session.execute('return !!document.querySelector(".about-panel")'), 5000, 'the about panel');
      assert.equal(
        await session.execute('return document.querySelector(".about-panel").innerText.trim()'),
        'Votre atelier d’écriture.\n\nVotre écriture reste disponible hors ligne.',
      );
      assert.equal(await session.execute('return document.querySelectorAll(".about-panel button").length'), 0);
      // Two frames, so the snapshot shows the panel just opened.
      await session.run('await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));');
      await session.screenshot('package-about-packaged-fr');

      const r = await session.run(`return await __MIRL_HOST__.invoke('mirl_recovery_reader');`);
      assert.equal(r.ok, true, r.value);
      assert.equal(r.value, readFileSync(reader, 'utf8'));
      const bytes = readFileSync(reader);
      bytes[bytes.length - 2] ^= 0x20;
      writeFileSync(reader, bytes);
      const changed = await session.run(`return await __MIRL_HOST__.invoke('mirl_recovery_reader');`);
      assert.deepEqual([changed.ok, changed.value], [false, 'MIRL_RECOVERY_READER_UNAVAILABLE']);
    } finally {
      await session.stop();
    }
  });
});
