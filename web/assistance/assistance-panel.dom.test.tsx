import { render } from 'preact';
import type { LibraryLike, WorkspaceSlots } from '../shell';
import { ShellRuntime } from '../shell/offline/runtime';
import { DEFAULT_PREFERENCES } from '../shell/preferences';
import { Root } from '../shell/root';
import { byText, mountWorkspace, step, testSlots } from '../shell/testing';
import { deferred } from '../testing';
import type { Language } from '../base';
import { memoryJournal, whenSaved, writerWith } from '../writer/testing';
import { AssistanceClient } from './client';
import { ConnectionController } from './connection-controller';
import { fakeHost, type FakeHost } from './testing';
import { ASSISTANCE_TEXTS } from './texts';

const fr = ASSISTANCE_TEXTS.fr;
const TEXT = 'Le lac dort. Elle marche vers la rive, lentement.';
const panel = () => document.querySelector<HTMLElement>('#work-panel')!;
const button = (text: string) => byText<HTMLButtonElement>(panel(), 'button', text);
const checkbox = (text: string) => byText<HTMLLabelElement>(panel(), 'label', text).querySelector('input')!;

async function open(host: FakeHost, language: Language = 'fr') {
  const journal = memoryJournal();
  const writer = await writerWith([['Chapitre I', ['Ouverture']]], journal);
  const scene = writer.work.scenes[0];
  scene.text.insert(0, TEXT);
  await whenSaved(writer);
  const controller = new ConnectionController({ client: new AssistanceClient(host.transport), saved: async () => undefined, navigate: () => undefined });
  await controller.start();
  mountWorkspace(writer, 'assistance', language, undefined, {}, controller);
  return { writer, journal, scene, controller };
}

async function verifyAndPreview() {
  await step(() => button(fr.verify).click());
  await vi.waitFor(() => expect(panel().textContent).toContain(fr.verified));
  await step(() => button(fr.seeWhatIsSent).click());
  expect(panel().querySelector('.assistance-preview')).not.toBeNull();
}

async function sendWithPermission() {
  expect(button(fr.send).disabled).toBe(true);
  await step(() => checkbox(`${fr.permission} (ChatGPT)`).click());
  await step(() => button(fr.send).click());
}

const threeEdits = (id: string) => ({
  requestId: id,
  observations: [{ kind: 'style', partId: 's1', text: 'Le rythme ralentit à dessein.' }],
  edits: [
    { partId: 's1', from: 13, to: 17, replacement: 'Mara' },
    { partId: 's1', from: 18, to: 24, replacement: 'avance' },
    { partId: 's1', from: 33, to: 37, replacement: 'grève' },
  ],
});

describe('the assistant panel', () => {
  it('shows exactly what is sent, reviews three edits, applies the two kept ones after a version', async () => {
    const host = fakeHost();
    host.reply = (r) => (r.input === 'Réponds uniquement OK' ? 'OK' : JSON.stringify(threeEdits(JSON.parse(r.input).requestId)));
    const { writer, journal, scene } = await open(host);
    expect(panel().querySelector('.assistance-connection')!.textContent).toContain('autrice@example.test');
    await verifyAndPreview();
    const part = panel().querySelector('.assistance-part')!;
    expect(part.textContent).toContain('Chapitre I · Ouverture');
    expect(part.textContent).toContain(fr.forEdits);
    expect(part.textContent).toContain(TEXT);
    expect(panel().textContent).toContain(fr.nothingSent);
    await sendWithPermission();
    await vi.waitFor(() => expect(panel().querySelector('.assistance-review')).not.toBeNull());
    expect(host.calls.filter((c) => c.action === 'infer')).toHaveLength(2);

    const review = panel().querySelector('.assistance-review')!;
    expect(review.textContent).toContain(`${fr.kinds.style} · Ouverture`);
    expect(review.textContent).toContain(fr.counter(1, 3));
    expect(review.querySelector('.assistance-before')!.textContent).toBe('Elle');
    await step(() => checkbox(fr.keep).click());
    expect(review.querySelector('.assistance-result')!.textContent).toBe('Le lac dort. Mara marche vers la rive, lentement.');
    await step(() => button(fr.next).click());
    await step(() => button(fr.next).click());
    expect(review.textContent).toContain(fr.counter(3, 3));
    await step(() => checkbox(fr.keep).click());
    await step(() => button(fr.apply).click());
    expect(panel().textContent).toContain(fr.applyWarning);
    const marks = journal.marks.length;
    await step(() => button(fr.confirm).click());
    await vi.waitFor(() => expect(panel().textContent).toContain(fr.applied));
    expect(scene.text.toString()).toBe('Le lac dort. Mara marche vers la grève, lentement.');
    expect(journal.marks.slice(marks)).toEqual([{ kind: 'manual', label: 'Avant proposition' }]);
    expect(panel().querySelector('.assistance-review')).toBeNull();
    writer.close();
  });

  it('withdraws an open proposal when the work changes', async () => {
    const host = fakeHost();
    host.reply = (r) => (r.input === 'Réponds uniquement OK' ? 'OK' : JSON.stringify(threeEdits(JSON.parse(r.input).requestId)));
    const { writer, scene } = await open(host);
    await verifyAndPreview();
    await sendWithPermission();
    await vi.waitFor(() => expect(panel().querySelector('.assistance-review')).not.toBeNull());
    await step(() => scene.text.insert(TEXT.length, '!'));
    expect(panel().querySelector('.assistance-review')).toBeNull();
    expect(panel().textContent).toContain(fr.workChanged);
    expect(scene.text.toString()).toBe(`${TEXT}!`);
    writer.close();
  });

  it('says when a reply cannot be reviewed, and when sending is cancelled', async () => {
    const host = fakeHost();
    host.reply = (r) => (r.input === 'Réponds uniquement OK' ? 'OK' : 'Voici mes remarques : …');
    const { writer } = await open(host);
    await verifyAndPreview();
    await sendWithPermission();
    await vi.waitFor(() => expect(panel().textContent).toContain(fr.unreviewable));
    host.reply = () => new Promise(() => undefined);
    await sendWithPermission();
    await vi.waitFor(() => expect(panel().textContent).toContain(fr.reading));
    await step(() => button(fr.cancelSending).click());
    await vi.waitFor(() => expect(panel().textContent).toContain(fr.sendingCancelled));
    writer.close();
  });

  it('prepares a request without a connection but sends nothing, in English too', async () => {
    const host = fakeHost();
    host.absent = true;
    const { writer } = await open(host, 'en');
    const en = ASSISTANCE_TEXTS.en;
    expect(panel().textContent).toContain(en.noConnector);
    await step(() => byText<HTMLButtonElement>(panel(), 'button', en.seeWhatIsSent).click());
    await step(() => byText<HTMLLabelElement>(panel(), 'label', `${en.permission} (ChatGPT)`).querySelector('input')!.click());
    expect(byText<HTMLButtonElement>(panel(), 'button', en.send).disabled).toBe(true);
    expect(host.calls.map((c) => c.action)).toEqual(['connection']);
    writer.close();
  });
});

describe('the page’s assistance connection', () => {
  it('comes back from the sign-in as failed when still disconnected, and keeps the page inert while a sign-in starts', async () => {
    const writer = await writerWith([['Chapitre I', ['Ouverture']]], memoryJournal());
    const host = fakeHost('native', { phase: 'disconnected' });
    const gate = deferred<void>();
    const slots: WorkspaceSlots = {
      ...testSlots,
      assistance: (_, returning) =>
        new ConnectionController({ client: new AssistanceClient(host.transport), saved: () => gate.promise, navigate: () => undefined, returning }),
    };
    const library = { busy: false, activeId: 'w', books: [], writer, linked: false, subscribe: () => () => undefined } as unknown as LibraryLike;
    document.body.innerHTML = '<div id="root"></div>';
    const root = document.getElementById('root')!;
    await step(() => render(<Root library={library} runtime={new ShellRuntime()} slots={slots} initialPrefs={DEFAULT_PREFERENCES} initialPanel="assistance" assistanceReturn />, root));
    await vi.waitFor(() => expect(panel().textContent).toContain(fr.failed));
    const workspace = root.querySelector<HTMLElement>('.workspace')!;
    expect(workspace.inert).toBe(false);
    await step(() => button(fr.continueWith).click());
    expect(workspace.inert).toBe(true);
    await step(() => gate.resolve());
    await vi.waitFor(() => expect(panel().textContent).toContain(fr.authorizing));
    expect(workspace.inert).toBe(false);
    expect(host.opened).toHaveLength(1);
    await step(() => render(null, root));
    writer.close();
  });
});
