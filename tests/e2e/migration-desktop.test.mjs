// A profile written by the release before local keys were wrapped opens with today's build:
// every work, version and card is there, and no key is left as it was.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { STORED_RECORDS, filesUnder, keysOpening } from './lib/attacker.mjs';
import { startDesktop, startSession, until } from './lib/desktop.mjs';

const FIXTURES = join(dirname(fileURLToPath(import.meta.url)), 'fixtures');
const workspaceReady = '!!document.querySelector(".atelier .cm-content")';

describe('a profile of the earlier release', () => {
  let desktop;
  let profile;
  before(async () => {
    desktop = await startDesktop();
    profile = join(desktop.home, 'data', 'app.mirl.writer');
    mkdirSync(profile, { recursive: true });
    execFileSync('tar', ['-xzf', join(FIXTURES, 'earlier-profile.tar.gz'), '-C', profile]);
  });
  after(async () => desktop?.stop());

  test('opens with every work, version and card, its keys wrapped and its files no longer opening', async () => {
    const earlier = JSON.parse(readFileSync(join(FIXTURES, 'earlier-profile.records.json'), 'utf8'));
    // The fault being fixed: the earlier files hold the very keys that open their records.
    const before = await keysOpening(filesUnder(profile), earlier.map((db) => db.sealed));
    assert.deepEqual([...new Set(before.map((hit) => hit.target))].sort(), earlier.map((_, i) => i));

    const session = await startSession(desktop, {}, { ready: workspaceReady });
    const js = (expression) => session.execute(`return ${expression}`);
    const wait = (expression, what) => until(() => js(expression), 20000, what);
    let stored;
    try {
      assert.match(await js('document.querySelector(".cm-content").innerText'), /Avant la clé, il y avait la porte\./);
      await session.click('.rail-library');
      await wait('document.querySelectorAll(".library-panel .book").length === 3', 'the three works');
      await session.click('.rail-library');
      await session.click('.rail-work');
      await session.execute(`[...document.querySelectorAll('.panel-tabs [role=tab]')].find((t) => t.textContent === 'Historique').click(); return null;`);
      await wait('document.querySelectorAll(".version-item").length >= 2', 'the kept version');
      await session.click('[role=tab][data-tab="references"]');
      await wait(`[...(document.querySelector('.reference-choose')?.options ?? [])].some((o) => o.textContent === 'Personnage · Yann Kerlévic')`, 'the card');
      await session.execute(`const s = document.querySelector('.reference-choose');
        s.value = [...s.options].find((o) => o.textContent === 'Personnage · Yann Kerlévic').value;
        s.dispatchEvent(new Event('change', { bubbles: true })); return null;`);
      await wait(`document.querySelector('.reference-card-title')?.textContent === 'Yann Kerlévic'`, 'the card shown');
      await session.click('.reference-write');
      await wait(`[...document.querySelectorAll('.reference-editor .cm-line')].map((l) => l.textContent).join('') === 'Passeur de la baie.'`, 'the card text');
      await session.screenshot('desktop-migrated-fr');
      stored = await session.run(STORED_RECORDS);
      assert.equal(stored.ok, true, stored.value);
    } finally {
      await session.stop();
    }
    await until(async () => (await desktop.windows()).length === 0, 10000, 'the window to go');
    assert.ok(stored.value.length >= 4);
    for (const db of stored.value) {
      assert.equal(db.rawKey, false, `${db.name} keeps no key as it is`);
      assert.ok(db.wrapped, `${db.name} keeps its key wrapped`);
    }
    // Neither the new records nor the earlier ones open with anything left in the files: the old
    // keys went with the records they sealed.
    const now = stored.value.filter((db) => earlier.some((e) => e.name === db.name));
    const targets = [...now.map((db) => db.sealed), now[0].wrapped, ...earlier.map((db) => db.sealed)];
    assert.deepEqual(await keysOpening(filesUnder(profile), targets), []);
  });
});
