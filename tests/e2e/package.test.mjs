// The Debian packages as a user gets them: built from this build, checked by Debian's own tools,
// unpacked into a temporary root (never installed into the system) and started from there.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { chmodSync, copyFileSync, existsSync, mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { get as httpsGet } from 'node:https';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { BUILD, ROOT, TEST_BINARY, launchHost, startDesktop, startSession, until } from './lib/desktop.mjs';
import { saveScreenshot, tempFolder } from './lib/files.mjs';
import { startMirlServer, startRedis } from './lib/server.mjs';

const sh = (cmd, args, options = {}) => execFileSync(cmd, args, { encoding: 'utf8', maxBuffer: 64 << 20, ...options });
const has = (tool) => spawnSync('sh', ['-c', `command -v ${tool}`]).status === 0;

/** Every file below `dir`, as paths relative to it. */
function filesBelow(dir, prefix = '') {
  return readdirSync(join(dir, prefix)).flatMap((name) => {
    const rel = prefix ? `${prefix}/${name}` : name;
    return statSync(join(dir, rel)).isDirectory() ? filesBelow(dir, rel) : [rel];
  });
}

// Both packages come from one run of the packaging script (it takes a while: bun is large).
const out = tempFolder('packages');
let built;
function packages() {
  built ??= sh('bash', [join(ROOT, 'packaging', 'build-deb.sh'), BUILD, out.path]).trim().split('\n');
  return built;
}
after(() => out.remove());

/** The package's listing as path → mode and owner. */
function contents(deb) {
  const listing = sh('dpkg-deb', ['--contents', deb]).trim().split('\n');
  return new Map(listing.map((line) => {
    const parts = line.split(/\s+/);
    return [parts.slice(5).join(' ').replace(/^\.\//, '/'), { mode: parts[0], owner: parts[1] }];
  }));
}

/**
 * What Debian's packaging checks ask of every package: files owned by root and writable only by
 * it, md5sums naming every file with its right sum, maintainer scripts that are executable
 * shell scripts stopping at the first error, no debug information left in the programs.
 */
function checkDebianBasics(deb, root, programs) {
  for (const [path, { mode, owner }] of contents(deb)) {
    assert.equal(owner, 'root/root', path);
    assert.doesNotMatch(mode, /^.{5}w|^.{8}w/, `${path} is writable only by its owner`);
    assert.ok(!path.startsWith('/usr/local/'), `${path} is not under /usr/local`);
  }
  const control = tempFolder('control');
  try {
    sh('dpkg-deb', ['--control', deb, control.path]);
    const sums = new Map(readFileSync(join(control.path, 'md5sums'), 'utf8').trim().split('\n').map((l) => [l.slice(34), l.slice(0, 32)]));
    const files = filesBelow(root).sort();
    assert.deepEqual([...sums.keys()].sort(), files, 'md5sums lists every file');
    for (const f of files) assert.equal(sums.get(f), createHash('md5').update(readFileSync(join(root, f))).digest('hex'), f);
    for (const script of ['preinst', 'postinst', 'prerm', 'postrm'].filter((n) => existsSync(join(control.path, n)))) {
      const file = join(control.path, script);
      assert.equal(statSync(file).mode & 0o777, 0o755, script);
      assert.match(readFileSync(file, 'utf8'), /^#!\/bin\/sh\nset -e\n/, script);
      sh('sh', ['-n', file]);
    }
  } finally {
    control.remove();
  }
  for (const program of programs) {
    assert.doesNotMatch(sh('readelf', ['--sections', '--wide', join(root, program)]), /\.debug_info/, `${program} is stripped`);
  }
}

describe('the mirl package', () => {
  const root = tempFolder('package-root');
  let deb;
  let desktop;
  before(() => {
    deb = packages().find((p) => /\/mirl_[^/]+\.deb$/.test(p));
    assert.ok(deb, `a mirl package among ${packages().join(', ')}`);
    sh('dpkg-deb', ['-x', deb, root.path]);
  });
  after(async () => {
    await desktop?.stop();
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
    const entries = contents(deb);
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
    checkDebianBasics(deb, root.path, ['usr/bin/mirl']);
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

describe('the mirl-server package', () => {
  const root = tempFolder('server-package-root');
  const work = tempFolder('server-package-work');
  const binary = () => join(root.path, 'usr/bin/mirl-server');
  const sample = () => readFileSync(join(root.path, 'etc/mirl-server/mirl-server.conf'), 'utf8');
  const webRoot = () => join(root.path, 'usr/share/mirl-server/web');
  let deb;
  let redis;
  before(() => {
    deb = packages().find((p) => /\/mirl-server_[^/]+\.deb$/.test(p));
    assert.ok(deb, `a mirl-server package among ${packages().join(', ')}`);
    sh('dpkg-deb', ['-x', deb, root.path]);
  });
  after(async () => {
    await redis?.stop();
    root.remove();
    work.remove();
  });

  /** GET on the server; TLS answers are taken from our own test certificate. */
  const get = (url) =>
    url.startsWith('https:')
      ? new Promise((resolve, reject) => {
          httpsGet(url, { rejectUnauthorized: false }, (res) => {
            let body = '';
            res.setEncoding('utf8').on('data', (d) => (body += d)).on('end', () => resolve({ status: res.statusCode, headers: res.headers, body }));
          }).on('error', reject);
        })
      : fetch(url).then(async (r) => ({ status: r.status, headers: Object.fromEntries(r.headers), body: await r.text() }));

  test('its control data: the service’s dependencies and its one conffile', () => {
    const field = (name) => sh('dpkg-deb', ['--field', deb, name]).trim();
    assert.equal(field('Package'), 'mirl-server');
    assert.equal(field('Version'), '0.1.0');
    assert.equal(field('Section'), 'net');
    const depends = field('Depends').split(/,\s*/).map((d) => d.split(' ')[0]);
    for (const needed of ['adduser', 'init-system-helpers', 'libssl3', 'libhiredis0.14', 'libbrotli1']) assert.ok(depends.includes(needed), needed);
    const control = join(work.path, 'control');
    sh('dpkg-deb', ['--control', deb, control]);
    assert.equal(readFileSync(join(control, 'conffiles'), 'utf8'), '/etc/mirl-server/mirl-server.conf\n');
  });

  test('it holds the program, the unit, the sample configuration, the browser edition as built, the manual and notes', () => {
    const entries = contents(deb);
    for (const path of [
      '/usr/bin/mirl-server',
      '/lib/systemd/system/mirl-server.service',
      '/etc/mirl-server/mirl-server.conf',
      '/usr/share/man/man8/mirl-server.8.gz',
      '/usr/share/doc/mirl-server/README.reverse-proxy',
      '/usr/share/doc/mirl-server/copyright',
      '/usr/share/doc/mirl-server/THIRD_PARTY_NOTICES.txt',
    ]) assert.ok(entries.has(path), `${path} is in the package`);
    assert.match(entries.get('/usr/bin/mirl-server').mode, /^-rwxr-xr-x/);
    checkDebianBasics(deb, root.path, ['usr/bin/mirl-server']);
    // The browser edition it serves is this build's, file for file.
    const web = join(BUILD, 'web');
    assert.deepEqual(filesBelow(webRoot()).sort(), filesBelow(web).sort());
    for (const f of filesBelow(web)) assert.ok(readFileSync(join(webRoot(), f)).equals(readFileSync(join(web, f))), f);
    assert.match(sh('zcat', [join(root.path, 'usr/share/man/man8/mirl-server.8.gz')]), /^\.TH MIRL-SERVER 8 .*"Mirl 0\.1\.0"/m);
  });

  test('systemd reads the unit without a complaint and rates its sandbox as locked down', { skip: !has('systemd-analyze') && 'systemd-analyze is not installed' }, () => {
    // The unit as installed, with its program at the unpacked place (the check wants it to exist).
    const unit = join(work.path, 'unit', 'mirl-server.service');
    mkdirSync(join(work.path, 'unit'), { recursive: true });
    const text = readFileSync(join(root.path, 'lib/systemd/system/mirl-server.service'), 'utf8');
    assert.match(text, /^ExecStart=\/usr\/bin\/mirl-server --config \/etc\/mirl-server\/mirl-server\.conf$/m);
    assert.match(text, /^User=mirl-server$/m);
    writeFileSync(unit, text.replace('ExecStart=/usr/bin/mirl-server', `ExecStart=${binary()}`));
    const verify = spawnSync('systemd-analyze', ['--man=no', 'verify', unit], { encoding: 'utf8', cwd: work.path });
    assert.equal(verify.status, 0, verify.stderr);
    assert.equal(verify.stderr.trim(), '', 'no warning about the unit');
    const security = spawnSync('systemd-analyze', ['--man=no', 'security', '--offline=yes', unit], { encoding: 'utf8', cwd: work.path });
    const [, score, rating] = /Overall exposure level for mirl-server\.service: ([\d.]+) (\w+)/.exec(security.stdout) ?? [];
    assert.ok(['SAFE', 'OK'].includes(rating), `exposure ${score} ${rating}`);
  });

  test('unpacked, it starts on its sample configuration (moved to a free loopback port) and serves health and the page', async () => {
    const conf = join(work.path, 'sample.conf');
    const adapted = sample().replace(/^port = 8080$/m, 'port = 0').replace(/^web = .*$/m, `web = ${webRoot()}`);
    assert.notEqual(adapted, sample(), 'the sample names the port and the web folder');
    writeFileSync(conf, adapted);
    const server = await startMirlServer({ binary: binary(), config: conf });
    try {
      assert.match(server.url, /^http:\/\/127\.0\.0\.1:\d+$/);
      assert.deepEqual(await get(`${server.url}/healthz`).then((r) => [r.status, r.body]), [200, 'ok\n']);
      const page = await get(`${server.url}/`);
      assert.equal(page.status, 200);
      assert.equal(page.body, readFileSync(join(webRoot(), 'index.html'), 'utf8'));
      assert.match(page.headers['content-security-policy'], /^default-src 'self'/);
      const worker = await get(`${server.url}/sw.js`);
      assert.deepEqual([worker.status, worker.headers['service-worker-allowed']], [200, '/']);
    } finally {
      assert.equal(await server.stop(), 0, server.log());
    }
  });

  test('every setting its sample leaves commented out is one the server takes, with the default it shows', async () => {
    const help = sh(binary(), ['--help']);
    const set = new Set([...sample().matchAll(/^([a-z-]+) = /gm)].map((m) => m[1]));
    const commented = [...sample().matchAll(/^# ([a-z-]+) = (\S+)$/gm)].map((m) => [m[1], m[2]]);
    assert.ok(commented.length >= 10, 'the sample shows the optional settings');
    // None of the server's settings is found only in --help.
    const named = new Set([...set, ...commented.map(([name]) => name)]);
    const settings = [...help.matchAll(/^  --([a-z-]+)/gm)].map((m) => m[1]).filter((name) => !['config', 'help', 'version'].includes(name));
    assert.deepEqual(settings.filter((name) => !named.has(name)), [], 'settings the sample does not name');
    for (const [name, value] of commented) {
      const at = help.indexOf(`  --${name} `);
      assert.ok(at >= 0, `--${name} is a setting`);
      const shown = /\(default ([^)]+)\)/.exec(help.slice(at, help.indexOf('\n  --', at + 1)))?.[1];
      if (shown && !set.has(name)) assert.equal(value, shown, `the default of ${name}`);
    }
    // All of them on at once, the addresses kept on loopback, with a certificate and a Redis of the test's own.
    const cert = join(work.path, 'cert.pem');
    const key = join(work.path, 'key.pem');
    sh('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes', '-days', '2',
      '-subj', '/CN=127.0.0.1', '-keyout', key, '-out', cert], { stdio: 'ignore' });
    redis = await startRedis();
    const chosen = { 'tls-cert': cert, 'tls-key': key, redis: redis.url };
    const lines = sample()
      .split('\n')
      .filter((l) => /^[a-z-]+ = /.test(l))
      .map((l) => l.replace(/^port = .*$/, 'port = 0').replace(/^web = .*$/, `web = ${webRoot()}`));
    for (const [name, value] of commented) if (!set.has(name)) lines.push(`${name} = ${chosen[name] ?? value}`);
    const conf = join(work.path, 'everything.conf');
    writeFileSync(conf, lines.join('\n') + '\n');
    const server = await startMirlServer({ binary: binary(), config: conf });
    try {
      assert.match(server.url, /^https:\/\/127\.0\.0\.1:\d+$/);
      assert.deepEqual(await get(`${server.url}/healthz`).then((r) => [r.status, r.body]), [200, 'ok\n']);
      assert.equal((await get(`${server.url}/`)).status, 200);
    } finally {
      assert.equal(await server.stop(), 0, server.log());
    }
  });

  test('its maintainer scripts make the user once, keep the configuration from other users and respect a disabled service', () => {
    // Every command the scripts call is a stand-in that writes down its arguments: nothing
    // outside the temporary folders is touched, and a command with no stand-in fails the script.
    const stubs = join(work.path, 'stubs');
    mkdirSync(stubs, { recursive: true });
    const stub = (name, body = 'exit 0') => {
      writeFileSync(join(stubs, name), `#!/bin/sh\necho "${name} $*" >>"$STUB_LOG"\n${body}\n`);
      chmodSync(join(stubs, name), 0o755);
    };
    stub('getent', 'exit ${STUB_GETENT:-0}');
    stub('dpkg-statoverride', 'exit ${STUB_STATOVERRIDE:-1}');
    stub('deb-systemd-helper', '[ "$1 $2" = "--quiet was-enabled" ] && exit ${STUB_WAS_ENABLED:-0}\nexit 0');
    for (const name of ['adduser', 'chown', 'chmod', 'systemctl', 'deb-systemd-invoke']) stub(name);
    const control = join(work.path, 'scripts');
    sh('dpkg-deb', ['--control', deb, control]);
    const conf = `${root.path}/etc/mirl-server/mirl-server.conf`;
    const run = (script, args, env = {}) => {
      const log = join(work.path, `${script}-${args.join('-')}-${Object.keys(env).join('-')}.log`);
      writeFileSync(log, '');
      const r = spawnSync('/bin/sh', [join(control, script), ...args], {
        encoding: 'utf8',
        env: { PATH: stubs, STUB_LOG: log, DPKG_ROOT: root.path, ...env },
      });
      assert.equal(r.status, 0, `${script} ${args.join(' ')}: ${r.stderr}`);
      return readFileSync(log, 'utf8').trim().split('\n');
    };
    const cases = [
      {
        what: 'first installation',
        script: 'postinst', args: ['configure'], env: { STUB_GETENT: '2' },
        calls: ['adduser --system --group --no-create-home --home /nonexistent --quiet mirl-server',
          `chown root:mirl-server ${conf}`, `chmod 640 ${conf}`, 'deb-systemd-helper enable mirl-server.service'],
        never: [],
      },
      {
        what: 'upgrade after the administrator disabled the service and chose the file’s rights',
        script: 'postinst', args: ['configure', '0.1.0'], env: { STUB_WAS_ENABLED: '1', STUB_STATOVERRIDE: '0' },
        calls: ['deb-systemd-helper update-state mirl-server.service'],
        never: ['adduser', 'chown', 'chmod', 'deb-systemd-helper enable'],
      },
      { what: 'removal', script: 'postrm', args: ['remove'], env: {}, calls: ['deb-systemd-helper mask mirl-server.service'], never: ['deb-systemd-helper purge'] },
      { what: 'purge', script: 'postrm', args: ['purge'], env: {}, calls: ['deb-systemd-helper purge mirl-server.service', 'deb-systemd-helper unmask mirl-server.service'], never: [] },
    ];
    for (const c of cases) {
      const calls = run(c.script, c.args, c.env);
      for (const call of c.calls) assert.ok(calls.includes(call), `${c.what}: ${call} in ${calls.join('; ')}`);
      for (const prefix of c.never) assert.ok(!calls.some((l) => l.startsWith(prefix)), `${c.what}: no ${prefix}`);
    }
  });
});
