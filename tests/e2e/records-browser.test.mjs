// Authorship records in the browser edition as an author makes them: contributions on a passage and
// on a scene, an opinion, the manuscript signature and a copy; then the recovery reader saved from
// the app, opened from a local file with the network off, reading that copy and checking that
// signature and a receipt. Signed entries also travel between two devices' pages through the relay
// and are checked there.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { screenshot, startEdition, WEB } from './lib/browser.mjs';
import { saveScreenshot, tempFolder } from './lib/files.mjs';
import { signedReceipt } from './lib/receipts.mjs';
import { bundlePage, servePage } from './lib/pages.mjs';
import { BUILD, ROOT } from './lib/paths.mjs';
import { startMirlServer } from './lib/server.mjs';
import { until } from './lib/desktop.mjs';

const WAIT = { timeout: 20000 };
const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

async function nodeHelper() {
  const out = join(BUILD, 'e2e', 'records-expected.mjs');
  mkdirSync(join(BUILD, 'e2e'), { recursive: true });
  writeFileSync(out, await bundlePage(join(ROOT, 'tests', 'e2e', 'pages', 'records-expected.ts'), { platform: 'node' }));
  return import(pathToFileURL(out).href);
}

describe('authorship records in the browser edition', () => {
  let edition;
  let page;
  let errors;
  let helper;
  const files = tempFolder('records');
  const saved = {};
  before(async () => {
    helper = await nodeHelper();
    edition = await startEdition();
    ({ page, errors } = await edition.open('/'));
    await page.waitForSelector('.atelier .cm-content', WAIT);
  });
  after(async () => {
    await edition?.stop();
    files.remove();
  });

  const panel = () => page.locator('#work-panel');
  const isSaved = () => page.waitForSelector('.save-state.saved', WAIT);
  const openPlan = async () => {
    if (!(await page.locator('#work-panel .plan').isVisible())) await page.click('.rail-work');
    await page.locator('#work-panel .plan').waitFor(WAIT);
  };
  const tab = (id) => page.locator(`[role=tab][data-tab="${id}"]`).click();
  const download = async (click, name) => {
    const [file] = await Promise.all([page.waitForEvent('download', WAIT), click()]);
    assert.equal(file.suggestedFilename(), name);
    const bytes = readFileSync(await file.path());
    const path = join(files.path, name);
    writeFileSync(path, bytes);
    return { path, bytes };
  };

  test('an author annotates a passage, shares a contribution and an opinion, and signs the manuscript', async () => {
    await page.click('.atelier .cm-content');
    await page.keyboard.press('Control+End');
    await page.keyboard.type('La digue tenait encore. Le phare clignait trois fois.');
    await isSaved();

    // The contribution panel, reached from the coauthors tab; a typed name keeps it open while
    // a passage is selected in the manuscript.
    await openPlan();
    await tab('collaboration');
    await panel().locator('.open-scene-contributions').click();
    await panel().locator('.scene-contributions').waitFor(WAIT);
    await panel().locator('.contributor-name').fill('Ana');
    await page.locator('.atelier .cm-content').click();
    await page.keyboard.press('Control+End');
    for (let i = 0; i < 'trois fois.'.length; i++) await page.keyboard.press('Shift+ArrowLeft');
    await panel().locator('.annotate-selection').click();
    assert.equal(await panel().locator('.passage-draft blockquote').textContent(), 'trois fois.');
    assert.equal(await panel().locator('.contribution-kind-choice').isDisabled(), true);
    await panel().locator('.contribution-message').fill('Deux fois suffiraient.');
    await panel().locator('.share-contribution').click();
    await panel().locator('.records-status', { hasText: 'Votre apport est enregistré.' }).waitFor(WAIT);
    await panel().locator('.contribution-message').fill('Belle tension.');
    await panel().locator('.share-contribution').click();
    await panel().locator('.contribution-entry').nth(1).waitFor(WAIT);
    const entries = await panel().locator('.contribution-entry').allTextContents();
    assert.ok(entries.some((e) => e.includes('trois fois.') && e.includes('Passage inchangé') && e.includes('Revenir au passage')), entries.join('\n'));
    assert.ok(entries.every((e) => e.includes('Ana · vous') && e.includes('Signature vérifiée · Scène inchangée')), entries.join('\n'));
    await screenshot(page, 'browser-scene-contributions-fr');

    // Returning to the passage selects it in the manuscript.
    await panel().locator('.return-to-passage').click();
    await page.waitForFunction(() => getSelection()?.toString() === 'trois fois.', null, WAIT);

    await page.click('.rail-work');
    await tab('collaboration');
    await panel().locator('.open-review').click();
    await panel().locator('.review-panel').waitFor(WAIT);
    assert.equal(await panel().locator('.review-panel .contributor-name').inputValue(), 'Ana');
    await panel().locator('.review-message').fill('Prêt pour les relecteurs.');
    await panel().locator('.review-ready:not([disabled])').click();
    await panel().locator('.reviewer-status', { hasText: 'Prêt sur cette version' }).waitFor(WAIT);
    assert.equal(await panel().locator('.reviewer-name').textContent(), 'Ana · vous');
    await screenshot(page, 'browser-review-fr');

    await openPlan();
    await panel().locator('.plan-contributions').click();
    await panel().locator('.work-contributions .contribution-entry').first().waitFor(WAIT);
    await screenshot(page, 'browser-work-contributions-fr');

    // A moment kept, then the signature and the copy of that same state.
    await openPlan();
    await tab('timeline');
    await page.locator('.keep-moment').click();
    await page.locator('.version-item').nth(1).waitFor(WAIT);
    await page.locator('.version-item').first().click();
    await panel().locator('.version-opinions .reviewer-status').waitFor(WAIT);
    await panel().locator('.version-opinions').scrollIntoViewIfNeeded();
    await screenshot(page, 'browser-history-records-fr');

    await tab('plan');
    await page.locator('.plan-tools button', { hasText: 'Garder une copie…' }).click();
    await panel().locator('.copy-if-needed summary').click();
    await panel().locator('.copy-if-needed button', { hasText: 'Signature du manuscrit' }).click();
    await panel().locator('.genesis-panel').waitFor(WAIT);
    await panel().locator('.genesis-prepare').click();
    await panel().locator('.genesis-preview').waitFor(WAIT);
    assert.equal(await panel().locator('.genesis-save').isDisabled(), true);
    await panel().locator('.genesis-disclosed input').check();
    saved.seal = await download(() => panel().locator('.genesis-save').click(), 'manuscrit.mirlgen');
    saved.manuscript = await download(() => panel().locator('.genesis-manuscript-save').click(), 'manuscrit.md');
    saved.fingerprint = await panel().locator('.genesis-key').textContent();
    const record = JSON.parse(saved.seal.bytes.toString('utf8'));
    assert.deepEqual(Object.keys(record), ['version', 'scope', 'manuscriptHash', 'journalHash', 'publicKey', 'signature']);
    assert.equal(sha256(saved.manuscript.bytes), record.manuscriptHash);
    assert.equal(await panel().locator('.genesis-manuscript').textContent(), record.manuscriptHash);
    await screenshot(page, 'browser-genesis-fr');

    await panel().locator('.panel-back').click().catch(() => page.click('.rail-work'));
    await openPlan();
    await page.locator('.plan-tools button', { hasText: 'Garder une copie…' }).click();
    const keep = panel().locator('.keep-copy');
    await keep.locator('button', { hasText: 'Préparer la copie' }).click();
    await keep.locator('.copy-code textarea').waitFor(WAIT);
    saved.code = await keep.locator('.copy-code textarea').inputValue();
    await keep.locator('.copy-stored input').check();
    saved.archive = await download(() => keep.locator('button', { hasText: 'Enregistrer la copie' }).click(), 'manuscrit.mirl');

    // The record verifies against this copy and the exact manuscript with the app's own checks.
    const reading = await helper.sealReading(saved.seal.bytes, saved.manuscript.bytes, saved.archive.bytes, saved.code);
    assert.deepEqual(reading, { signatureValid: true, manuscript: 'match', journal: 'match', fingerprint: saved.fingerprint });

    await panel().locator('.copy-if-needed summary').click();
    await panel().locator('.copy-if-needed button', { hasText: 'Lecteur de secours…' }).click();
    await panel().locator('.reader-control').waitFor(WAIT);
    saved.reader = await download(() => panel().locator('.keep-reader').click(), 'MIRL-lecteur.html');
    assert.ok(saved.reader.bytes.equals(readFileSync(join(WEB, 'recovery', 'index.html'))), 'the reader saved is the one built');
    await panel().locator('.records-status', { hasText: 'Lecteur téléchargé.' }).waitFor(WAIT);
    await screenshot(page, 'browser-reader-control-fr');
    assert.deepEqual(errors, []);
  });

  test('the recovery reader saved from the app opens that copy from a local file with the network off', async () => {
    // A fresh context with no network at all, beside the loopback-only browser.
    const context = await edition.browser.newContext({ viewport: { width: 1100, height: 1400 }, locale: 'fr-FR', offline: true, acceptDownloads: true });
    const reader = await context.newPage();
    const requests = [];
    const problems = [];
    reader.on('request', (r) => requests.push(r.url()));
    reader.on('console', (m) => m.type() === 'error' && problems.push(m.text()));
    reader.on('pageerror', (e) => problems.push(e.message));
    const url = pathToFileURL(saved.reader.path).href;
    await reader.goto(url);
    await reader.waitForFunction(() => document.documentElement.dataset.ready === 'true', null, WAIT);
    assert.equal(await reader.title(), 'MIRL — Récupération indépendante');
    assert.equal(await reader.locator('#status').textContent(), 'Aucun fichier ouvert');
    const policy = await reader.locator('meta[http-equiv="Content-Security-Policy"]').getAttribute('content');
    assert.match(policy, /^default-src 'none'; script-src 'sha256-[A-Za-z0-9+/]{43}='; style-src 'sha256-[A-Za-z0-9+/]{43}='; connect-src 'none'; form-action 'none'; base-uri 'none'$/);
    assert.equal(await reader.locator('meta[name=referrer]').getAttribute('content'), 'no-referrer');
    // Every file choice speaks the page's language, not the browser's, and names the chosen file.
    const fileChoice = (id) => reader.locator(`#${id} ~ .file-name`);
    assert.deepEqual(await reader.locator('.file-choice .file-button').allTextContents(), Array(6).fill('Choisir un fichier…'));
    assert.deepEqual(await reader.locator('.file-choice .file-name').allTextContents(), Array(6).fill('Aucun fichier choisi'));

    // A wrong code is refused with the one text that tells nothing apart.
    await reader.locator('#archive-file').setInputFiles(saved.archive.path);
    assert.equal(await fileChoice('archive-file').textContent(), basename(saved.archive.path));
    await reader.locator('#archive-code').fill('MIRLR1.' + 'A'.repeat(43));
    await reader.locator('#archive-open').click();
    await reader.locator('#status', { hasText: 'Ouverture refusée : vérifiez le fichier et le code' }).waitFor(WAIT);
    assert.equal(await fileChoice('archive-file').textContent(), 'Aucun fichier choisi');

    const expected = await helper.archiveReading(saved.archive.bytes, saved.code);
    await reader.locator('#archive-file').setInputFiles(saved.archive.path);
    await reader.locator('#archive-code').fill(`  ${saved.code} `);
    await reader.locator('#archive-open').click();
    await reader.locator('#output:not([hidden])').waitFor(WAIT);
    await reader.locator('#status', { hasText: 'SHA-256' }).waitFor(WAIT);
    assert.equal(await reader.locator('#status').textContent(), `${expected.title} — ${expected.versions.length} repères — SHA-256 ${sha256(saved.archive.bytes)}`);
    assert.equal(await reader.locator('#archive-code').inputValue(), '');
    assert.equal(await reader.locator('#manuscript').inputValue(), expected.archived);

    // Every version, newest first after the archived state, reads as the app renders it.
    const options = await reader.locator('#version-select option').evaluateAll((os) => os.map((o) => [o.value, o.textContent]));
    assert.equal(options[0][1], 'État archivé');
    const byNewest = [...expected.versions].sort((a, b) => b.head - a.head || b.createdAt - a.createdAt);
    assert.deepEqual(options.slice(1).map(([id]) => id), byNewest.map((v) => v.id));
    assert.ok(options.some(([, label]) => /^Ouverture — \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/.test(label)), options.join('\n'));
    for (const version of expected.versions) {
      await reader.locator('#version-select').selectOption(version.id);
      await reader.waitForFunction((md) => document.querySelector('#manuscript').value === md, version.markdown, WAIT);
    }
    await reader.locator('#version-select').selectOption('');
    await reader.waitForFunction((md) => document.querySelector('#manuscript').value === md, expected.archived, WAIT);

    await reader.locator('#contributions-fold summary').click();
    await reader.locator('#publication-fold summary').click();
    await reader.locator('#references-fold summary').click();
    const contributions = await reader.locator('#contributions').textContent();
    assert.match(contributions, /^2 apports vérifiés · 0 non vérifiables/);
    assert.ok(contributions.includes('Ana — Première scène') && contributions.includes('trois fois.') && contributions.includes('Passage inchangé'), contributions);
    assert.ok(contributions.includes('Scène inchangée dans ce moment') && contributions.includes('Clé SHA-256 ' + saved.fingerprint), contributions);
    const opinions = await reader.locator('#publication').textContent();
    assert.match(opinions, /^1 avis signés vérifiés · 0 non vérifiables/);
    assert.ok(opinions.includes('Accord sur cette version') && opinions.includes('Prêt pour les relecteurs.'), opinions);
    assert.deepEqual(JSON.parse(await reader.locator('#references').inputValue()), { version: 1, references: [] });

    // The seal: its signature, the exact manuscript and the opened archive's journal.
    await reader.locator('#seal-file').setInputFiles(saved.seal.path);
    await reader.locator('#seal-manuscript').setInputFiles(saved.manuscript.path);
    await reader.locator('#seal-key').fill(saved.fingerprint);
    await reader.locator('#seal-journal').check();
    await reader.locator('#seal-verify').click();
    await reader.locator('#seal-status', { hasText: 'Signature valide' }).waitFor(WAIT);
    assert.deepEqual(await reader.locator('#seal-status p').allTextContents(), [
      'Signature valide — empreinte attendue conforme',
      'Manuscrit: conforme',
      'Journal: conforme',
      `Clé SHA-256: ${saved.fingerprint}`,
      'Sans ancrage externe : aucune date ni genèse certifiée',
    ]);

    // The receipt of that copy and seal, and one listing a seal verified without it.
    const receipt = join(files.path, 'depot.mirlreceipt');
    writeFileSync(receipt, await signedReceipt(saved.archive.bytes, saved.seal.bytes));
    await reader.locator('#receipt-file').setInputFiles(receipt);
    await reader.locator('#receipt-archive').setInputFiles(saved.archive.path);
    await reader.locator('#receipt-verify').click();
    await reader.locator('#receipt-status', { hasText: 'Vérification refusée' }).waitFor(WAIT);
    await reader.locator('#receipt-seal').setInputFiles(saved.seal.path);
    await reader.locator('#receipt-verify').click();
    await reader.locator('#receipt-status', { hasText: 'Signatures des transactions valides' }).waitFor(WAIT);
    const lines = await reader.locator('#receipt-status p').allTextContents();
    assert.deepEqual(lines.slice(0, 6), [
      'Signatures des transactions valides',
      'Fichiers conformes : SHA-256 et racines des données vérifiés',
      'Archive chiffrée vérifiée',
      `SHA-256: ${sha256(saved.archive.bytes)}`,
      'Engagement signé vérifié',
      `SHA-256: ${sha256(saved.seal.bytes)}`,
    ]);
    assert.equal(await reader.locator('#receipt-warning').isHidden(), true);
    saveScreenshot('reader-verified-fr', await reader.screenshot({ fullPage: true }));

    // The Markdown export is the reconstructed text.
    const [markdown] = await Promise.all([reader.waitForEvent('download', WAIT), reader.locator('#export-markdown').click()]);
    assert.equal(markdown.suggestedFilename(), 'manuscrit.md');
    assert.equal(readFileSync(await markdown.path(), 'utf8'), expected.archived);

    // Switching the language draws every shown result again in English.
    await reader.locator('#language').selectOption('en');
    assert.equal(await reader.title(), 'MIRL — Independent recovery');
    assert.equal(await reader.locator('#seal-status p').first().textContent(), 'Valid signature — expected key matches');
    assert.equal(await reader.locator('#receipt-status p').first().textContent(), 'Valid transaction signatures');
    assert.match(await reader.locator('#contributions').textContent(), /^2 verified contributions · 0 unverifiable/);
    assert.equal(await reader.locator('#version-select option').first().textContent(), 'Archived state');
    assert.equal(await reader.locator('#seal-file ~ .file-button').textContent(), 'Choose a file…');
    assert.equal(await fileChoice('seal-file').textContent(), basename(saved.seal.path));
    saveScreenshot('reader-verified-en', await reader.screenshot({ fullPage: true }));
    await reader.emulateMedia({ colorScheme: 'dark' });
    saveScreenshot('reader-verified-en-dark', await reader.screenshot({ fullPage: true }));
    const [english] = await Promise.all([reader.waitForEvent('download', WAIT), reader.locator('#export-markdown').click()]);
    assert.equal(english.suggestedFilename(), 'manuscript.md');

    // Closing clears the archive form and the receipt form.
    await reader.locator('#archive-close').click();
    assert.equal(await reader.locator('#output').isHidden(), true);
    assert.equal(await reader.locator('#status').textContent(), 'No file opened');
    assert.equal(await reader.locator('#receipt-status').textContent(), 'No receipt verified');
    assert.deepEqual(await Promise.all(['archive-file', 'receipt-file', 'receipt-seal'].map((id) => fileChoice(id).textContent())), Array(3).fill('No file chosen'));

    // No request ever left the page: only the file itself was loaded.
    assert.deepEqual(requests, [url]);
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('a library copy opens in the reader on its active work; choosing another work resets versions and seal', async () => {
    await page.click('.rail-library');
    await page.locator('.library-copy-links button', { hasText: 'Copie de la bibliothèque…' }).click();
    const section = panel().locator('.library-copy');
    await section.locator('button', { hasText: 'Préparer la copie' }).click();
    await section.locator('.copy-code textarea').waitFor(WAIT);
    const code = await section.locator('.copy-code textarea').inputValue();
    await section.locator('.copy-stored input').check();
    const shop = await download(() => section.locator('button', { hasText: 'Enregistrer la copie' }).click(), 'atelier.mirlworkshop');

    const context = await edition.browser.newContext({ offline: true });
    const reader = await context.newPage();
    await reader.goto(pathToFileURL(saved.reader.path).href);
    await reader.locator('#archive-file').setInputFiles(shop.path);
    await reader.locator('#archive-code').fill(code);
    await reader.locator('#archive-open').click();
    await reader.locator('#work-field:not([hidden])').waitFor(WAIT);
    const works = await reader.locator('#work-select option').allTextContents();
    assert.equal(works.length, 3);
    assert.equal(await reader.locator('#work-select option:checked').textContent(), 'Nouvel ouvrage');
    await reader.locator('#status', { hasText: 'Nouvel ouvrage — ' }).waitFor(WAIT);

    await reader.locator('#seal-file').setInputFiles(saved.seal.path);
    await reader.locator('#seal-journal').check();
    await reader.locator('#seal-verify').click();
    await reader.locator('#seal-status', { hasText: 'Journal: conforme' }).waitFor(WAIT);
    const other = works.find((w) => w !== 'Nouvel ouvrage');
    await reader.locator('#work-select').selectOption({ label: other });
    await reader.locator('#status', { hasText: `${other} — ` }).waitFor(WAIT);
    assert.equal(await reader.locator('#seal-status').textContent(), 'Aucun engagement vérifié');
    assert.equal(await reader.locator('#version-select').inputValue(), '');
    await context.close();
  });

  test('the record panels in English with the dark theme', async () => {
    await page.click('.rail-settings');
    await page.click('.setting-group button:has-text("English")');
    await page.click('.setting-group button:has-text("Dark")');
    await openPlan();
    await tab('collaboration');
    await panel().locator('.open-scene-contributions').click();
    await panel().locator('.contribution-entry').first().waitFor(WAIT);
    assert.equal(await panel().locator('.contribution-form h4').textContent(), 'Share a contribution');
    await screenshot(page, 'browser-scene-contributions-en-dark');
    await page.click('.rail-work');
    await tab('collaboration');
    await panel().locator('.open-review').click();
    await panel().locator('.reviewer-status', { hasText: 'Ready on this version' }).waitFor(WAIT);
    await screenshot(page, 'browser-review-en-dark');
    await openPlan();
    await page.locator('.plan-tools button', { hasText: 'Keep a copy…' }).click();
    await panel().locator('.copy-if-needed summary').click();
    await panel().locator('.copy-if-needed button', { hasText: 'Manuscript signature' }).click();
    await panel().locator('.genesis-prepare').click();
    await panel().locator('.genesis-preview').waitFor(WAIT);
    await screenshot(page, 'browser-genesis-en-dark');
    await page.locator('.panel-back').click();
    await panel().locator('.copy-if-needed summary').click();
    await panel().locator('.copy-if-needed button', { hasText: 'Recovery reader…' }).click();
    assert.equal(await panel().locator('.keep-reader').textContent(), 'Keep the reader');
    await screenshot(page, 'browser-reader-control-en-dark');
    await page.click('.rail-work');
    await panel().locator('.plan-contributions').click();
    await panel().locator('.work-contributions .contribution-entry').first().waitFor(WAIT);
    await screenshot(page, 'browser-work-contributions-en-dark');
    await page.click('.rail-settings');
    await page.click('.setting-group button:has-text("Français")');
    await page.click('.setting-group button:has-text("Clair")');
  });
});

// Each device's page keeps its work converged through mirl-server on loopback, as shared works do.
describe('signed entries between two devices', () => {
  let server;
  let relay;
  let edition;
  const contexts = [];
  before(async () => {
    server = await servePage(await bundlePage(join(ROOT, 'tests', 'e2e', 'pages', 'records-page.ts')));
    relay = await startMirlServer({ web: null });
    edition = await startEdition();
  });
  after(async () => {
    for (const context of contexts) await context.close();
    await edition?.stop();
    await relay?.stop();
    await server?.close();
  });

  const shared = () => {
    const field = () => Buffer.from(crypto.getRandomValues(new Uint8Array(32))).toString('base64url');
    return { version: 1, room: field(), key: field() };
  };
  async function device() {
    const context = await edition.browser.newContext();
    contexts.push(context);
    const page = await context.newPage();
    await page.goto(server.origin);
    await page.waitForFunction(() => 'device' in globalThis);
    return page;
  }
  const call = (page, name, ...args) => page.evaluate(([n, a]) => globalThis.device[n](...a), [name, args]);
  /** Waits until both devices hold the same state, saved. */
  async function converged(one, two, what) {
    let last = [];
    await until(
      async () => {
        last = await Promise.all([call(one, 'status'), call(two, 'status')]);
        return last.every((s) => s.saved) && last[0].vector === last[1].vector;
      },
      30_000,
      `${what} (sync ${last.map((s) => s.sync).join(', ')})`,
    );
  }

  test('contributions and opinions signed on one device verify on the other; an altered entry does not', async () => {
    const channel = shared();
    const one = await device();
    const two = await device();
    const whole = await call(one, 'open', channel, relay.relay, null);
    await call(one, 'type', 'Le quai était désert à l’aube.');
    await call(two, 'open', channel, relay.relay, whole);

    await call(one, 'contribute', 'comment', 'Ana', 'Quel quai ?', 'quai');
    await call(one, 'opinion', 'approve', 'Ana', '');
    await converged(one, two, 'the first device’s entries reached the second');
    let listed = await call(two, 'listed');
    assert.deepEqual(listed, { invalid: 0, entries: [{ name: 'Ana', body: 'Quel quai ?', own: false, current: true, passage: { from: 3, to: 7, current: true } }] });
    assert.deepEqual((await call(two, 'reviewed')).reviewers, [{ status: 'approve', own: false, names: ['Ana'] }]);

    // The second device answers; the first sees both, each marked by its own key.
    await call(two, 'type', ' Personne.');
    await call(two, 'contribute', 'contribution', 'Bo', 'Ajout d’une phrase.');
    await call(two, 'opinion', 'changes-needed', 'Bo', 'Le début traîne.');
    await converged(one, two, 'the second device’s entries reached the first');
    listed = await call(one, 'listed');
    assert.deepEqual(listed.entries.map((e) => [e.name, e.own, e.current]).sort(), [
      ['Ana', true, false],
      ['Bo', false, true],
    ]);
    const reviewers = (await call(one, 'reviewed')).reviewers.map((r) => [r.names[0], r.own, r.status]).sort();
    assert.deepEqual(reviewers, [
      ['Ana', true, 'outdated'],
      ['Bo', false, 'changes-needed'],
    ]);
    assert.notEqual(await call(one, 'ownKey'), await call(two, 'ownKey'));

    // A member of the room who rewrites an entry: on both devices it no longer verifies and is left out.
    await call(one, 'forge');
    await converged(one, two, 'the altered entry reached the second device');
    for (const page of [one, two]) {
      listed = await call(page, 'listed');
      assert.equal(listed.invalid, 1);
      assert.ok(!listed.entries.some((e) => e.body === 'Texte remplacé en chemin.'));
    }
    for (const page of [one, two]) await call(page, 'close');
  });
});
