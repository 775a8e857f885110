// Sharing a work between browser pages through mirl-server on loopback, as authors do it: an
// invitation made in the sync panel (its QR code read back by zbarimg), entered in the join
// panel of a fresh profile, the whole work received and both converging; a work already held
// opens without any exchange; with two devices online the joiner receives the work once;
// presence names and cursors; continuing separately; joining with nobody online; and what the
// relay is handed.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, screenshot } from './lib/browser.mjs';
import { until } from './lib/desktop.mjs';
import { tempFolder } from './lib/files.mjs';
import { bundlePage } from './lib/pages.mjs';
import { ROOT } from './lib/paths.mjs';
import { startRecordingEdition } from './lib/recording-relay.mjs';
import { invitationChannel, tapRoom } from './lib/room-tap.mjs';
import { startMirlServer } from './lib/server.mjs';

const WAIT = { timeout: 20000 };
const TITLE = 'Le phare de Sainte-Croix';

let browser;
let workScript;
before(async () => {
  workScript = await bundlePage(join(ROOT, 'tests', 'e2e', 'pages', 'work-page.ts'));
  browser = await launchBrowser();
});
after(async () => browser?.close());

/** A device: a fresh profile of its own on `origin`, in a language and theme. */
async function device(origin, { language = 'fr', theme = 'light' } = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: language === 'en' ? 'en-GB' : 'fr-FR' });
  await context.addInitScript(([l, t]) => {
    if (!localStorage.getItem('mirl.preferences.v1')) localStorage.setItem('mirl.preferences.v1', JSON.stringify({ language: l, theme: t }));
  }, [language, theme]);
  const page = await context.newPage();
  const logs = [];
  page.on('console', (m) => logs.push(m.text()));
  page.on('pageerror', (e) => logs.push(e.message));
  await page.goto(origin + '/');
  await page.waitForSelector('.atelier .cm-content', WAIT);
  const read = async () => {
    if (!(await page.evaluate(() => 'mirlWork' in globalThis))) await page.evaluate(workScript);
    return page.evaluate(() => globalThis.mirlWork.read());
  };
  return { page, context, logs, read };
}

/** Opens a work tab of the panel. */
async function openTab(page, tab) {
  if (!(await page.locator(`[role=tab][data-tab="${tab}"]`).isVisible())) await page.click('.rail-work');
  await page.click(`[role=tab][data-tab="${tab}"]`);
}

/** Asks for the invitation in the sync panel; answers its text. */
async function invite(page) {
  await openTab(page, 'collaboration');
  await page.click('#work-panel .open-sync');
  await page.click('#work-panel .invite-create');
  await page.waitForSelector('.invitation textarea', WAIT);
  return page.inputValue('.invitation textarea');
}

/** Enters `invitation` in the join panel and joins. */
async function joinWith(page, invitation) {
  await page.click('.rail-library');
  await page.click('#work-panel .open-join');
  await page.fill('.join-code textarea', invitation);
  await page.click('.join-submit');
}

async function typeAtEnd(page, text) {
  await page.click('.writing-area .cm-content');
  await page.keyboard.press('Control+End');
  await page.keyboard.type(text);
  await page.waitForSelector('.save-state.saved', WAIT);
}

/** Shares presence under `name` and puts the caret in the editor. */
async function sharePresence(page, name) {
  await openTab(page, 'collaboration');
  await page.fill('.presence-name input', name);
  await page.click('.presence-share');
  await page.click('.writing-area .cm-content');
}

const presentNames = (page) => page.locator('.presence-person').allTextContents();

describe('pairing through mirl-server', () => {
  test('invite, join from a fresh profile, converge; once with two devices online; a held work opens without exchange; presence', async () => {
    const server = await startMirlServer();
    const folder = tempFolder('pairing');
    const devices = [];
    let tap;
    try {
      // Device A: a work with a card and text, renamed.
      const a = await device(server.url);
      devices.push(a);
      await openTab(a.page, 'references');
      const cards = a.page.locator('#work-panel .references');
      await cards.locator('.reference-new select').selectOption({ label: 'Personnage' });
      await cards.locator('.reference-new-title').fill('Marthe Le Goff');
      await cards.locator('.reference-new button[type=submit]').click();
      await a.page.waitForSelector('.reference-card-title', WAIT);
      await cards.locator('.reference-write').click();
      await a.page.keyboard.type('Gardienne du phare.');
      await a.page.click('.work-title-button');
      await a.page.fill('.name-dialog input', TITLE);
      await a.page.click('.name-dialog button[type=submit]');
      await typeAtEnd(a.page, ' Le phare veille.');

      // The unshared work's panels, then the invitation with its QR code.
      await openTab(a.page, 'collaboration');
      await screenshot(a.page, 'pairing-collaboration-unshared-fr');
      await a.page.click('#work-panel .open-sync');
      await a.page.waitForSelector('.sync-state-label.off', WAIT);
      assert.equal(await a.page.textContent('.sync-state-label'), 'Aucun appareil connecté');
      assert.equal(await a.page.locator('.invitation').count(), 0, 'no code before the author asks');
      await screenshot(a.page, 'sync-panel-off-fr');
      await a.page.click('#work-panel .invite-create');
      await a.page.waitForSelector('.invitation textarea', WAIT);
      const invitation = await a.page.inputValue('.invitation textarea');
      assert.match(invitation, /^MIRL1\.[A-Za-z0-9_-]{43}\.[A-Za-z0-9_-]{43}$/);
      assert.equal(await a.page.getAttribute('.invitation-qr', 'aria-label'), 'QR d’invitation confidentiel');
      const png = await a.page.evaluate(() => document.querySelector('.invitation-qr').toDataURL('image/png'));
      const drawn = join(folder.path, 'invitation.png');
      writeFileSync(drawn, Buffer.from(png.split(',')[1], 'base64'));
      const decode = (file) => execFileSync('zbarimg', ['--raw', '-q', file], { encoding: 'utf8' }).replace(/\n$/, '');
      // One pixel per module is small for a camera-minded reader; enlarging without smoothing keeps every module.
      const enlarged = join(folder.path, 'invitation-8x.png');
      execFileSync('convert', [drawn, '-scale', '800%', enlarged]);
      assert.equal(decode(enlarged), invitation);
      await a.page.waitForSelector('.sync-state-label.waiting', WAIT);
      await screenshot(a.page, 'pairing-invitation-fr');
      const channel = invitationChannel(invitation);
      tap = await tapRoom(server.relay, channel);
      const held = await a.read();
      assert.equal(held.room, channel.room);

      // Device B, a fresh profile: enters the code (white space around it) and receives the whole work.
      const b = await device(server.url, { language: 'en' });
      devices.push(b);
      await b.page.click('.rail-library');
      await b.page.click('#work-panel .open-join');
      await b.page.waitForSelector('.qr-unavailable', WAIT);
      assert.equal(await b.page.textContent('.qr-unavailable'), 'QR reading unavailable in this browser: use the code.');
      await screenshot(b.page, 'pairing-join-en');
      const booksBefore = (await b.read()).books;
      await b.page.fill('.join-code textarea', `\n  ${invitation}  \n`);
      await b.page.click('.join-submit');
      await b.page.waitForFunction((t) => document.querySelector('.top-chrome .work-title')?.textContent === t, TITLE, WAIT);
      const received = await b.read();
      assert.equal(received.room, channel.room);
      assert.equal(received.books, booksBefore + 1);
      assert.deepEqual([received.title, received.markdown, received.scenes, received.cards], [held.title, held.markdown, held.scenes, held.cards]);
      assert.deepEqual(received.cards, ['Marthe Le Goff: Gardienne du phare.']);
      assert.ok(received.markdown.includes('Le phare veille.'));

      // Both write; both end with both sentences, the same state.
      await typeAtEnd(a.page, ' Une lumière tourne.');
      await typeAtEnd(b.page, ' Elle ne dort jamais.');
      let states = [];
      await until(async () => {
        states = await Promise.all([a.read(), b.read()]);
        return states[0].digest === states[1].digest && states.every((s) => s.markdown.includes('Une lumière tourne.') && s.markdown.includes('Elle ne dort jamais.'));
      }, 30000, 'both devices with both sentences');
      // Asking B for its invitation gives the one it joined with.
      assert.equal(await invite(b.page), invitation);
      await screenshot(b.page, 'pairing-invitation-en');

      // Device C joins while A and B are online: both offer, it accepts one and receives the work once.
      const c = await device(server.url, { language: 'en', theme: 'dark' });
      devices.push(c);
      await joinWith(c.page, invitation);
      await c.page.waitForFunction((t) => document.querySelector('.top-chrome .work-title')?.textContent === t, TITLE, WAIT);
      await until(() => tap.heard.filter((m) => m.type === 'ack' && m.pairing === 'accept').length === 2, 10000, 'C’s acceptance heard');
      // C's join is the last one announced (B's came before the listener's time, or just after).
      const joiner = tap.heard.findLast((m) => m.type === 'hello' && m.purpose === 'pairing').sender;
      await until(() => tap.heard.filter((m) => m.type === 'ack' && m.pairing === 'offer' && m.target === joiner).length === 2, 10000, 'both offers');
      const accepts = tap.heard.filter((m) => m.type === 'ack' && m.sender === joiner && m.pairing !== undefined);
      assert.deepEqual(accepts.map((m) => m.pairing), ['accept']);
      const deliveries = tap.heard.filter((m) => (m.type === 'update' || m.type === 'update-part') && m.target === joiner);
      assert.ok(deliveries.length >= 1);
      assert.deepEqual([...new Set(deliveries.map((m) => m.sender))], [accepts[0].target]);
      assert.equal(await invite(c.page), invitation);
      await screenshot(c.page, 'pairing-invitation-en-dark');

      // A starts a new group; B still holds the old code, and entering it opens the work here, with no exchange.
      await openTab(a.page, 'collaboration');
      await a.page.click('#work-panel .open-sync');
      await a.page.click('#work-panel .invite-create');
      await a.page.waitForSelector('.invitation textarea', WAIT);
      assert.equal(await a.page.inputValue('.invitation textarea'), invitation, 'the same code when asked again');
      await a.page.click('#work-panel .new-group');
      await a.page.click('#work-panel .new-group-confirm button:first-child');
      await a.page.waitForFunction((old) => {
        const code = document.querySelector('.invitation textarea')?.value;
        return code && code !== old;
      }, invitation, WAIT);
      await b.page.click('.rail-library');
      await b.page.locator('#work-panel .book-open', { hasText: 'The Tide Clock' }).click();
      await b.page.waitForFunction((t) => document.querySelector('.top-chrome .work-title')?.textContent !== t, TITLE, WAIT);
      const pairingHellos = () => tap.heard.filter((m) => m.type === 'hello' && m.purpose === 'pairing').length;
      const hellosBefore = pairingHellos();
      await joinWith(b.page, invitation);
      await b.page.waitForFunction((t) => document.querySelector('.top-chrome .work-title')?.textContent === t, TITLE, WAIT);
      assert.equal((await b.read()).books, booksBefore + 1);
      await new Promise((resolve) => setTimeout(resolve, 500));
      assert.equal(pairingHellos(), hellosBefore, 'no join announced for a work already held');

      // Presence: three names, the others' cursors in each editor; stopping removes the name at once.
      await sharePresence(a.page, 'Alice');
      await sharePresence(b.page, 'Bruno');
      await sharePresence(c.page, 'Chloé');
      // B follows the new group no more: A's room changed, so presence meets B and C on the old room.
      await until(async () => (await presentNames(b.page)).includes('Chloé'), 10000, 'Chloé seen by Bruno');
      await until(async () => (await presentNames(c.page)).includes('Bruno'), 10000, 'Bruno seen by Chloé');
      await until(async () => (await b.page.locator('.cm-ySelectionCaret').count()) >= 1, 10000, 'a co-author’s cursor on B');
      await until(async () => (await c.page.locator('.cm-ySelectionCaret').count()) >= 1, 10000, 'a co-author’s cursor on C');
      const own = await b.page.locator('.presence-list li.own').textContent();
      assert.match(own, /^Bruno · you · Connection [0-9a-f]{8}$/);
      await screenshot(b.page, 'pairing-cursors-en');
      await screenshot(c.page, 'pairing-cursors-en-dark');
      assert.equal(await a.page.textContent('.presence-alone'), 'Aucune autre présence visible pour le moment.');
      await screenshot(a.page, 'pairing-presence-alone-fr');
      await b.page.click('.presence-stop');
      await until(async () => !(await presentNames(c.page)).includes('Bruno'), 3000, 'Bruno gone from Chloé’s list');
      await until(async () => (await c.page.locator('.cm-ySelectionCaret').count()) === 0, 3000, 'Bruno’s cursor gone');

      // C continues separately: an independent copy of the text and cards, shared with nobody.
      await openTab(c.page, 'collaboration');
      await c.page.click('#work-panel .open-separate');
      await c.page.waitForSelector('.separate-title input', WAIT);
      await screenshot(c.page, 'pairing-separate-en-dark');
      const copyTitle = 'Le phare, à part';
      await c.page.fill('.separate-title input', copyTitle);
      await c.page.click('.separate-form button[type=submit]');
      await c.page.waitForFunction((t) => document.querySelector('.top-chrome .work-title')?.textContent === t, copyTitle, WAIT);
      const copy = await c.read();
      const shared = states[1];
      assert.equal(copy.room, null);
      assert.notEqual(copy.id, shared.id);
      assert.deepEqual([copy.scenes, copy.cards], [shared.scenes, shared.cards]);
      for (const sentence of ['Le phare veille.', 'Une lumière tourne.', 'Elle ne dort jamais.']) assert.ok(copy.markdown.includes(sentence), sentence);

      // The invitation went to no console, and the relay's log holds neither it nor the key.
      for (const d of devices) assert.ok(!d.logs.some((line) => line.includes(channel.key)), 'a page logged the key');
      assert.ok(!server.log().includes(channel.key), 'the relay logged the key');
    } finally {
      tap?.close();
      for (const d of devices) await d.context.close().catch(() => undefined);
      await server.stop();
      folder.remove();
    }
  });

  test('joining with nobody online fails after 15 s and adds nothing; cancelling ends it without a message', async () => {
    const server = await startMirlServer();
    const d = await device(server.url);
    try {
      const invitation = `MIRL1.${Buffer.from(crypto.getRandomValues(new Uint8Array(32))).toString('base64url')}.${Buffer.from(crypto.getRandomValues(new Uint8Array(32))).toString('base64url')}`;
      const before = await d.read();
      const started = Date.now();
      await joinWith(d.page, invitation);
      await d.page.waitForSelector('.pairing-notice', WAIT);
      assert.equal(await d.page.textContent('.pairing-notice span'), 'Recherche d’un appareil contenant cet ouvrage…');
      await screenshot(d.page, 'pairing-searching-fr');
      await d.page.waitForSelector('.join-panel .sync-failure', { timeout: 30000 });
      const waited = Date.now() - started;
      assert.ok(waited >= 14500, `failed after ${waited} ms`);
      assert.equal(
        await d.page.textContent('.join-panel .sync-failure'),
        'Connexion non établie. Vérifiez le code et gardez l’ouvrage ouvert sur l’autre appareil. Votre texte reste disponible.',
      );
      assert.equal(await d.page.locator('.pairing-notice').count(), 0);
      await screenshot(d.page, 'pairing-join-failed-fr');
      const after = await d.read();
      assert.deepEqual([after.books, after.id, after.digest], [before.books, before.id, before.digest]);

      await d.page.click('.join-submit');
      await d.page.waitForSelector('.pairing-notice', WAIT);
      await d.page.click('.pairing-notice button');
      await d.page.waitForSelector('.pairing-notice', { state: 'detached', ...WAIT });
      await d.page.waitForFunction(() => !document.querySelector('.workspace')?.hasAttribute('inert'), null, WAIT);
      assert.equal(await d.page.locator('.join-panel .sync-failure').count(), 0, 'a cancelled join shows no message');
      assert.equal((await d.read()).books, before.books);
    } finally {
      await d.context.close();
      await server.stop();
    }
  });
});

describe('what the relay is handed', () => {
  test('no byte of the invitation or its key reaches the relay: only the room, in the address', async () => {
    const edition = await startRecordingEdition();
    const devices = [];
    try {
      const a = await device(edition.url);
      const b = await device(edition.url);
      devices.push(a, b);
      const invitation = await invite(a.page);
      await joinWith(b.page, invitation);
      await b.page.waitForFunction(() => document.querySelector('.save-state .sync-state') !== null, null, WAIT);
      await typeAtEnd(b.page, ' Un mot de B.');
      await sharePresence(a.page, 'Alice');
      await until(async () => (await a.read()).markdown.includes('Un mot de B.'), 20000, 'B’s text on A');
      const { room, key } = invitationChannel(invitation);
      const keyBytes = Buffer.from(key, 'base64url');
      const seen = Buffer.concat([
        ...edition.heard.requests.map((r) => Buffer.from(`${r.url}\n${r.headers}`)),
        ...edition.heard.frames,
      ]);
      assert.ok(edition.heard.frames.length > 5, 'frames went through the relay');
      for (const [what, needle] of [
        ['the invitation', Buffer.from(invitation)],
        ['the key', Buffer.from(key)],
        ['the key in standard base64', Buffer.from(keyBytes.toString('base64').replace(/=+$/, ''))],
        ['the key bytes', keyBytes],
        ['the key in hexadecimal', Buffer.from(keyBytes.toString('hex'))],
      ]) {
        assert.equal(seen.indexOf(needle), -1, `the relay was handed ${what}`);
      }
      // The room names the connection, and nothing else carries it.
      assert.ok(edition.heard.requests.every((r) => r.url === `/relay/${room}`));
      assert.equal(Buffer.concat(edition.heard.frames).indexOf(Buffer.from(room)), -1);
    } finally {
      for (const d of devices) await d.context.close().catch(() => undefined);
      await edition.stop();
    }
  });
});
