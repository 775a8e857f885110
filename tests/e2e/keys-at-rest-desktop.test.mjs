// Keys at rest, as an attacker holding a copy of the author's files would try them: with the
// desktop keyring (a real Secret Service in a private D-Bus session) and without one.
import assert from 'node:assert/strict';
import { cpSync, readFileSync, rmSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { STORED_RECORDS, filesUnder, keysOpening } from './lib/attacker.mjs';
import { startDesktop, startSession, startSessionBus, until } from './lib/desktop.mjs';
import { tempFolder } from './lib/files.mjs';

const workspaceReady = '!!document.querySelector(".atelier .cm-content")';
const SENTENCE = 'La clé dormait sous la pierre du seuil.';

async function write(session) {
  await session.click('.cm-content');
  await session.type('.cm-content', SENTENCE);
  await until(
    () => session.execute(`return document.querySelector(".save-state")?.classList.contains("saved") && document.querySelector(".cm-content").innerText.includes(${JSON.stringify(SENTENCE)})`),
    10000,
    'saved',
  );
}

/** Signs the manuscript, which makes the work's signing pair. */
async function sign(session) {
  const clickText = (selector, text) =>
    session.execute('[...document.querySelectorAll(arguments[0])].find((b) => b.textContent === arguments[1]).click(); return null;', [selector, text]);
  await session.click('.rail-work');
  await until(() => session.execute('return !!document.querySelector("#work-panel .plan")'), 10000, 'the plan');
  await clickText('.plan-tools button', 'Garder une copie…');
  await until(() => session.execute('return !!document.querySelector("#work-panel .copy-if-needed")'), 10000, 'the copy panel');
  await session.click('.copy-if-needed summary');
  await clickText('.copy-if-needed button', 'Signature du manuscrit');
  await until(() => session.execute('return !!document.querySelector(".genesis-prepare")'), 10000, 'the signature panel');
  await session.click('.genesis-prepare');
  await until(() => session.execute('return !!document.querySelector(".genesis-preview")'), 20000, 'the signature');
}

/** A screenshot once the page has drawn what the DOM already holds. */
async function shot(session, name) {
  await session.run('await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));');
  await session.screenshot(name);
}

async function protectionShown(session, name) {
  await session.click('.rail-settings');
  await session.click('.privacy-link');
  await until(() => session.execute('return !!document.querySelector(".privacy-panel .key-protection")'), 5000, 'the privacy panel');
  const note = await session.execute('return [document.querySelector(".key-protection").dataset.protection, document.querySelector(".key-protection").textContent]');
  await shot(session, `desktop-privacy-${name}-fr`);
  return note;
}

/** The profile alone: the data and cache folders, copied as a backup or a stolen disk holds them. */
async function profileCopy(desktop) {
  await until(async () => (await desktop.windows()).length === 0, 10000, 'the window to go');
  const copy = tempFolder('stolen');
  cpSync(join(desktop.home, 'data', 'app.mirl.writer'), join(copy.path, 'data'), { recursive: true });
  cpSync(join(desktop.home, 'cache', 'app.mirl.writer'), join(copy.path, 'cache'), { recursive: true });
  return copy;
}

/**
 * Every database keeps its key wrapped, a work its signing key too, and no window of the files
 * opens the library's records, the active work's records or a wrapped key (all are wrapped under
 * the one device key).
 */
async function assertNothingOpens(files, stored) {
  for (const db of stored) {
    assert.equal(db.rawKey, false, `${db.name} keeps no key as it is`);
    assert.ok(db.wrapped, `${db.name} keeps its key wrapped`);
    if (db.signer) {
      assert.equal(db.signer.keyObjects, false, `${db.name} keeps no signing key as it is`);
      assert.ok(db.signer.wrapped, `${db.name} keeps its signing key wrapped`);
    }
  }
  const library = stored.find((db) => db.name === 'mirl-library-local-v1');
  const work = stored.find((db) => db.name !== 'mirl-library-local-v1');
  const signers = stored.filter((db) => db.signer).map((db) => db.signer.wrapped);
  assert.deepEqual(await keysOpening(files, [library.sealed, work.sealed, work.wrapped, ...signers]), [], 'no key in the files opens anything');
}

describe('keys at rest with the desktop keyring', () => {
  let desktop;
  let bus;
  before(async () => {
    desktop = await startDesktop();
    bus = await startSessionBus(desktop, { keyringPassword: 'mot de passe de test' });
  });
  after(async () => {
    await bus?.stop();
    await desktop?.stop();
  });

  test('a copy of the profile opens nothing; with the keyring the work opens again', async () => {
    const onBus = { DBUS_SESSION_BUS_ADDRESS: bus.address };
    let session = await startSession(desktop, onBus, { ready: workspaceReady });
    let stored;
    try {
      await write(session);
      await sign(session);
      const [protection, text] = await protectionShown(session, 'keyring');
      assert.equal(protection, 'keyring');
      assert.match(text, /trousseau de votre session/);
      stored = await session.run(STORED_RECORDS);
      assert.equal(stored.ok, true, stored.value);
    } finally {
      await session.stop();
    }
    assert.ok(stored.value.length >= 3, 'the library and the works were read');
    assert.ok(stored.value.some((db) => db.signer), 'the signed work keeps its signing pair');
    // Only a keyring item: no secret file anywhere in the author's folders.
    assert.throws(() => statSync(join(desktop.home, 'config', 'app.mirl.writer', 'device-secret-v1')));
    for (const folder of ['data', 'cache'])
      assert.equal(statSync(join(desktop.home, folder, 'app.mirl.writer')).mode & 0o777, 0o700, `${folder} folder is private`);

    const copy = await profileCopy(desktop);
    try {
      await assertNothingOpens(filesUnder(copy.path), stored.value);
    } finally {
      copy.remove();
    }

    session = await startSession(desktop, onBus, { ready: workspaceReady });
    try {
      assert.ok((await session.execute('return document.querySelector(".cm-content").innerText')).includes(SENTENCE));
    } finally {
      await session.stop();
    }
  });
});

describe('keys at rest without a Secret Service', () => {
  let desktop;
  before(async () => {
    desktop = await startDesktop();
  });
  after(async () => desktop?.stop());

  test('the owner-only file keeps the secret, the privacy panel says so, the profile alone opens nothing', async () => {
    let session = await startSession(desktop, {}, { ready: workspaceReady });
    let stored;
    try {
      await write(session);
      const [protection, text] = await protectionShown(session, 'file');
      assert.equal(protection, 'file');
      assert.match(text, /fichier que vous seul pouvez lire/);
      // The same panel in English and the dark theme.
      await until(async () => {
        if (await session.execute('return !!document.querySelector(".settings-panel")')) return true;
        await session.click('.rail-settings');
        return false;
      }, 5000, 'the settings panel');
      for (const choice of ['Sombre', 'English'])
        await session.execute(`[...document.querySelectorAll('.setting-group button')].find((b) => b.textContent === arguments[0]).click(); return null;`, [choice]);
      await session.click('.privacy-link');
      await until(() => session.execute('return document.querySelector(".key-protection")?.textContent.includes("file only you can read")'), 5000, 'the English note');
      await shot(session, 'desktop-privacy-file-en-dark');
      stored = await session.run(STORED_RECORDS);
      assert.equal(stored.ok, true, stored.value);
    } finally {
      await session.stop();
    }
    const secretFile = join(desktop.home, 'config', 'app.mirl.writer', 'device-secret-v1');
    const st = statSync(secretFile);
    assert.equal(st.mode & 0o777, 0o600);
    assert.equal(st.size, 32);
    assert.equal(statSync(join(desktop.home, 'config', 'app.mirl.writer')).mode & 0o777, 0o700);

    const copy = await profileCopy(desktop);
    try {
      await assertNothingOpens(filesUnder(copy.path), stored.value);
      // What the panel warns of: with the secret file as well, the wrapped keys open.
      const found = await keysOpening([secretFile], [stored.value[0].wrapped]);
      assert.deepEqual(found.map((f) => f.file), [secretFile]);
    } finally {
      copy.remove();
    }

    // Without the secret file the works stay closed, and the app never makes them readable by
    // writing new keys over the old ones.
    const moved = `${secretFile}.away`;
    cpSync(secretFile, moved);
    rmSync(secretFile);
    session = await startSession(desktop, {}, { ready: '!!document.querySelector(".opening-failure, .atelier")' });
    try {
      assert.equal(await session.execute('return !!document.querySelector(".opening-failure")'), true);
    } finally {
      await session.stop();
    }
    rmSync(secretFile, { force: true });
    cpSync(moved, secretFile);
    session = await startSession(desktop, {}, { ready: workspaceReady });
    try {
      assert.ok((await session.execute('return document.querySelector(".cm-content").innerText')).includes(SENTENCE));
      assert.equal(readFileSync(secretFile).length, 32);
    } finally {
      await session.stop();
    }
  });
});
