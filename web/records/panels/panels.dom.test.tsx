// The signed-record panels drawn in the real workspace, on a Writer that signs with a real key pair.
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { contributionsMap } from '../../model';
import { byText, mountWorkspace, step } from '../../shell/testing';
import { recordsJournal, whenSaved, writerWith } from '../../writer/testing';
import type { Writer } from '../../writer';
import { GenesisPanel } from './genesis-panel';
import { RecoveryReaderControl } from './reader-control';
import { RECORDS_TEXTS } from './texts';

const fr = RECORDS_TEXTS.fr;
const en = RECORDS_TEXTS.en;
const $ = <E extends Element = HTMLElement>(selector: string) => document.querySelector<E>(selector);
const texts = (selector: string) => [...document.querySelectorAll(selector)].map((e) => e.textContent);

/** Lets the panel's computations (signatures, debounced listings) finish and draw. */
async function until(check: () => boolean, what: string): Promise<void> {
  for (let i = 0; i < 200; i++) {
    if (check()) return;
    await step(() => new Promise((r) => setTimeout(r, 10)));
  }
  throw new Error(`never: ${what}`);
}
async function type(field: HTMLInputElement | HTMLTextAreaElement, value: string) {
  await step(() => {
    field.value = value;
    field.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

let writer: Writer;
beforeEach(async () => {
  writer = await writerWith([['Chapitre I', ['Arrivée']]], recordsJournal());
  writer.work.scenes[0].text.insert(0, 'La mer monte.');
  await whenSaved(writer);
});
afterEach(() => writer.close());

describe('contributions', () => {
  test('the form needs a name, shares a contribution and lists it as one’s own; a passage needs a selection', async () => {
    mountWorkspace(writer, 'sceneContributions');
    await until(() => $('.records-empty')?.textContent === fr.noContributions, 'an empty list');
    expect($('.contribution-form h4')!.textContent).toBe(fr.shareTitle);
    expect($('.contribution-scene')!.textContent).toBe('Chapitre I · Arrivée');
    expect(texts('.contribution-form .records-note')).toEqual([fr.shareIntro, fr.localOnly]);
    expect($<HTMLButtonElement>('.share-contribution')!.disabled).toBe(true);

    // No editor is shown here: there is no selection to annotate.
    await step(() => $('.annotate-selection')!.click());
    expect($('.records-hint')!.textContent).toBe(fr.selectPassage);

    await type($<HTMLInputElement>('.contributor-name')!, 'Ana');
    await type($<HTMLTextAreaElement>('.contribution-message')!, 'Belle montée.');
    await step(() => $<HTMLFormElement>('.contribution-form')!.requestSubmit());
    await until(() => texts('.records-status').includes(fr.contributionSaved), 'saved');
    await until(() => $('.contribution-entry') !== null, 'the entry listed');
    expect($('.contribution-name')!.textContent).toBe('Ana · vous');
    expect($('.contribution-token')!.textContent).toBe('AN');
    expect($('.contribution-kind')!.textContent).toBe('Apport');
    expect($('.contribution-verified')!.textContent).toBe('Signature vérifiée · Scène inchangée');

    // A change to the scene shows after the listing's delay.
    await step(() => writer.work.scenes[0].text.insert(0, 'Ce soir, '));
    await until(() => $('.contribution-verified')?.textContent === 'Signature vérifiée · Scène modifiée depuis', 'changed since');
  });

  test('an altered entry is left out with the warning; 25 entries come in pages of 20', async () => {
    const sceneId = writer.work.scenes[0].id;
    for (let i = 0; i < 25; i++) await writer.contribute(sceneId, 'contribution', 'Ana', `n° ${i}`);
    const map = contributionsMap(writer.doc);
    const [first] = map.keys();
    map.set(first, { ...(map.get(first) as object), body: 'falsifié' });
    mountWorkspace(writer, 'sceneContributions', 'en');
    await until(() => document.querySelectorAll('.contribution-entry').length === 20, 'the first page');
    expect($('.records-warning')!.textContent).toBe(en.leftOut);
    expect($('.records-pager span')!.textContent).toBe('Contributions · 1–20 / 24');
    await step(() => byText(document, '.records-pager button', en.nextPage).click());
    expect(document.querySelectorAll('.contribution-entry').length).toBe(4);
    expect(texts('.contribution-body')).not.toContain('falsifié');
  });

  test('the work contributions panel lists scenes with verified entries and reads one', async () => {
    await writer.contribute(writer.work.scenes[0].id, 'ready', 'Ana', '');
    mountWorkspace(writer, 'workContributions');
    await until(() => $('.records-picker option') !== null, 'the scene picker');
    expect(texts('.records-picker option')).toEqual(['Chapitre I · Arrivée']);
    expect($('.contribution-kind')!.textContent).toBe('Prêt à relire');
    await step(() => byText(document, 'button', fr.readScene).click());
    expect($('.work-contributions')).toBeNull();
    expect($('.active-scene')!.textContent).toBe('Arrivée');
  });
});

describe('review', () => {
  test('without a name the buttons wait; an approval is saved and shown on this version, then outdated', async () => {
    mountWorkspace(writer, 'review');
    await until(() => texts('.review-view .records-note').includes(fr.noOpinions), 'no opinions');
    expect($('.records-hint')!.textContent).toBe(fr.nameFirst);
    expect($<HTMLButtonElement>('.review-ready')!.disabled).toBe(true);
    await type($<HTMLInputElement>('.review-panel .contributor-name')!, 'Ana');
    await until(() => !$<HTMLButtonElement>('.review-ready')!.disabled, 'the ready button');
    expect($<HTMLButtonElement>('.review-changes')!.disabled).toBe(true);
    await step(() => $('.review-ready')!.click());
    await until(() => texts('.records-status').includes(fr.opinionSaved), 'saved');
    await until(() => $('.reviewer-status')?.textContent === fr.statuses.approve, 'approved');
    expect($('.reviewer-name')!.textContent).toBe('Ana · vous');
    expect($('.opinion-kind')!.textContent).toBe('Accord · Ana');
    expect($('.opinion-copy')!.textContent).toBe(fr.onThisCopy);
    await step(() => writer.work.scenes[0].text.insert(0, 'Hier, '));
    await until(() => $('.reviewer-status')?.textContent === fr.statuses.outdated, 'outdated');
    expect($('.opinion-copy')!.textContent).toBe(fr.onAnotherCopy);
  });
});

describe('manuscript signature and recovery reader', () => {
  let host: HTMLElement;
  beforeEach(() => {
    host = document.createElement('div');
    document.body.append(host);
  });

  test('the signature is prepared, disclosed once checked, saved as its two files, and stale after a change', async () => {
    const saved: [unknown, string, string][] = [];
    const save = async (data: unknown, type: string, name: string) => {
      saved.push([data, type, name]);
      return true;
    };
    act(() => render(<GenesisPanel language="fr" prepare={() => writer.genesisCertificate()} writer={writer} save={save as never} />, host));
    await step(() => $('.genesis-prepare')!.click());
    await until(() => $('.genesis-preview') !== null, 'the preview');
    const certificate = await writer.genesisCertificate();
    expect($('.genesis-manuscript')!.textContent).toBe(certificate.seal.manuscriptHash);
    expect($('.genesis-journal')!.textContent).toBe(certificate.seal.journalHash);
    expect($('.genesis-key')!.textContent).toBe(certificate.fingerprint);
    expect($<HTMLButtonElement>('.genesis-save')!.disabled).toBe(true);
    await step(() => $<HTMLInputElement>('.genesis-disclosed input')!.click());
    await step(() => $('.genesis-save')!.click());
    await step(() => $('.genesis-manuscript-save')!.click());
    expect(saved.map(([, type, name]) => [name, type])).toEqual([
      ['manuscrit.mirlgen', 'application/json'],
      ['manuscrit.md', 'text/markdown;charset=utf-8'],
    ]);
    expect(saved[1][0]).toBe(writer.export());
    await step(() => writer.work.scenes[0].text.insert(0, 'x'));
    expect($('.genesis-preview .records-warning')!.textContent).toBe(fr.genesisChanged);
    expect($<HTMLButtonElement>('.genesis-save')!.disabled).toBe(true);
  });

  test('a signature that cannot be prepared says so', async () => {
    act(() => render(<GenesisPanel language="en" prepare={() => Promise.reject(new Error('MIRL_WORK_NOT_SAVED'))} writer={writer} />, host));
    await step(() => $('.genesis-prepare')!.click());
    await until(() => $('.records-error') !== null, 'the failure');
    expect($('.records-error')!.textContent).toBe(en.genesisFailed);
  });

  test('the reader is saved under its language’s name; a failure and a cancel are told apart', async () => {
    const names: string[] = [];
    const bytes = new Uint8Array([60]);
    act(() => render(<RecoveryReaderControl language="fr" load={async () => bytes} save={async (_d, _t, name) => (names.push(name), true)} />, host));
    await step(() => $('.keep-reader')!.click());
    await until(() => $('.records-status') !== null, 'saved');
    expect($('.records-status')!.textContent).toBe(fr.readerSaved);
    expect(names).toEqual(['MIRL-lecteur.html']);

    act(() => render(<RecoveryReaderControl language="en" load={() => Promise.reject(new Error('MIRL_RECOVERY_READER_UNAVAILABLE'))} />, host));
    await step(() => $('.keep-reader')!.click());
    await until(() => $('.records-error') !== null, 'the failure');
    expect($('.records-error')!.textContent).toBe(en.readerFailed);

    act(() => render(null, host));
    act(() =>
      render(
        <RecoveryReaderControl language="en" load={(signal) => new Promise((_, reject) => signal?.addEventListener('abort', () => reject(signal.reason)))} />,
        host,
      ),
    );
    await step(() => $('.keep-reader')!.click());
    expect($('.keep-reader')!.textContent).toBe(en.preparing);
    await step(() => $('.keep-reader-cancel')!.click());
    expect($('.keep-reader')!.textContent).toBe(en.keepReader);
    expect($('.records-error')).toBeNull();
  });
});
