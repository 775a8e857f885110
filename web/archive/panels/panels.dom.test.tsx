import { render } from 'preact';
import { act } from 'preact/test-utils';
import { sampleWork } from '../fixtures';
import { readArchive, type ReadArchive } from '../read-archive';
import type { ReadWorkshop } from '../read-workshop';
import { writeArchive } from '../write-archive';
import { writeWorkshop } from '../write-workshop';
import { CopiesPanel } from './copies-panel';
import { COPY_TEXTS } from './texts';
import type { CopyLibrary } from './types';

const fr = COPY_TEXTS.fr;
const en = COPY_TEXTS.en;

interface Deferred<T> {
  promise: Promise<T>;
  resolve(value: T): void;
  reject(error: unknown): void;
}
function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
}

/** A Library stand-in whose operations the test answers by hand; each call records its signal. */
function fakeLibrary() {
  const calls: { name: string; arg?: unknown; signal?: AbortSignal; answer: Deferred<unknown> }[] = [];
  const call = (name: string, arg?: unknown, signal?: AbortSignal) => {
    const answer = deferred<unknown>();
    calls.push({ name, arg, signal, answer });
    signal?.addEventListener('abort', () => answer.reject(new DOMException('Aborted', 'AbortError')));
    return answer.promise;
  };
  const library: CopyLibrary = {
    exportArchive: (signal) => call('exportArchive', undefined, signal) as never,
    exportWorkshop: (signal) => call('exportWorkshop', undefined, signal) as never,
    restoreArchive: (archive) => call('restoreArchive', archive) as never,
    restoreWorkshop: (workshop, signal) => call('restoreWorkshop', workshop, signal) as never,
  };
  return { library, calls, last: () => calls[calls.length - 1] };
}

let container: HTMLElement;
beforeEach(() => {
  container = document.createElement('div');
  document.body.append(container);
});
afterEach(() => {
  render(null, container);
  container.remove();
});

const $ = <E extends Element = HTMLElement>(selector: string) => container.querySelector<E>(selector);
const text = (selector: string) => $(selector)?.textContent ?? null;
function button(label: string, within: ParentNode = container): HTMLButtonElement {
  const found = [...within.querySelectorAll('button')].find((b) => b.textContent === label);
  if (!found) throw new Error(`no button "${label}"`);
  return found;
}
const click = (target: HTMLElement) => act(() => target.click());
/** Lets promises and the file reads they wait on finish. */
const settle = async (rounds = 5) => {
  for (let i = 0; i < rounds; i++) await act(async () => await new Promise((r) => setTimeout(r, 0)));
};
async function untilTrue(probe: () => boolean) {
  for (let i = 0; i < 200 && !probe(); i++) await settle(1);
  expect(probe()).toBe(true);
}

async function chooseFile(bytes: Uint8Array, name: string) {
  const input = $<HTMLInputElement>('.open-copy input[type="file"]')!;
  Object.defineProperty(input, 'files', { configurable: true, value: [new File([bytes as Uint8Array<ArrayBuffer>], name)] });
  await act(() => void input.dispatchEvent(new Event('change', { bubbles: true })));
}
async function typeCode(code: string) {
  const input = $<HTMLInputElement>('.open-copy input[type="password"]')!;
  input.value = code;
  await act(() => void input.dispatchEvent(new Event('input', { bubbles: true })));
}

describe('keeping a copy of the work', () => {
  test('prepares once, shows the code, saves only once the box is ticked', async () => {
    const { library, calls, last } = fakeLibrary();
    const saved: [Uint8Array, string][] = [];
    await act(() => render(<CopiesPanel language="fr" library={library} save={async (b, n) => (saved.push([b, n]), true)} />, container));
    const keep = $('.keep-copy')!;
    await click(button(fr.prepare, keep));
    expect(text('.keep-copy [role="status"]')).toBe(fr.preparingWork);
    expect(calls.filter((c) => c.name === 'exportArchive')).toHaveLength(1);
    const bytes = new Uint8Array([1, 2, 3]);
    last().answer.resolve({ bytes, code: 'MIRLR1.code' });
    await settle();
    const field = $<HTMLTextAreaElement>('.keep-copy .copy-code textarea')!;
    expect(field.readOnly).toBe(true);
    expect(field.value).toBe('MIRLR1.code');
    expect(text('.keep-copy .copy-warning')).toBe(fr.codeWarning);
    const save = button(fr.save, keep);
    expect(save.disabled).toBe(true);
    await click(save);
    expect(saved).toEqual([]);
    await click($<HTMLInputElement>('.keep-copy input[type="checkbox"]')!);
    expect(save.disabled).toBe(false);
    await click(save);
    await settle();
    expect(saved).toEqual([[bytes, 'manuscrit.mirl']]);
  });

  test('cancel aborts the preparation without a failure; failures show their text', async () => {
    const { library, last } = fakeLibrary();
    await act(() => render(<CopiesPanel language="en" library={library} />, container));
    const keep = $('.keep-copy')!;
    await click(button(en.prepare, keep));
    const { signal } = last();
    // The workspace is inert while the Library works: the cancel button floats outside it.
    expect(keep.querySelector('.copy-cancel')).toBeNull();
    await click(button(en.cancel, document.querySelector('.copy-float')!));
    await settle();
    expect(signal!.aborted).toBe(true);
    expect(text('.keep-copy .copy-error')).toBeNull();
    expect(button(en.prepare, keep)).toBeTruthy();

    await click(button(en.prepare, keep));
    last().answer.reject(new Error('MIRL_ARCHIVE_TOO_LARGE'));
    await settle();
    expect(text('.keep-copy .copy-error')).toBe(
      'The complete copy exceeds the supported capacity. No complete recovery file was created. Your work remains available on this device.',
    );
    await click(button(en.prepare, keep));
    last().answer.reject(new Error('MIRL_CHANGED_DURING_ARCHIVE'));
    await settle();
    expect(text('.keep-copy .copy-error')).toBe(en.copyFailed);
  });

  test('leaving the panel aborts what runs', async () => {
    const { library, last } = fakeLibrary();
    await act(() => render(<CopiesPanel language="fr" library={library} />, container));
    await click(button(fr.prepare, $('.keep-copy')!));
    await act(() => render(null, container));
    expect(last().signal!.aborted).toBe(true);
  });
});

describe('opening a copy', () => {
  const work = sampleWork('Les Marées', [1, 3]);

  test('a work archive with its code typed with spaces shows its title and versions, then is added', async () => {
    const { bytes, code } = await writeArchive(work.data);
    const { library, last } = fakeLibrary();
    const added: string[] = [];
    await act(() => render(<CopiesPanel language="fr" library={library} onWorkAdded={(id) => added.push(id)} />, container));
    const check = button(fr.check, $('.open-copy')!);
    expect(check.disabled).toBe(true);
    await chooseFile(bytes, 'manuscrit.mirl');
    await typeCode('   ');
    expect(check.disabled).toBe(true);
    await typeCode(`  ${code} `);
    expect(check.disabled).toBe(false);
    await click(check);
    await untilTrue(() => $('.copy-found') !== null);
    expect(text('.copy-found-title')).toBe('Les Marées');
    expect(text('.copy-found-versions')).toBe('2 versions conservées');
    expect(text('.copy-found .copy-note')).toBe(fr.addNote);
    await click(button(fr.add));
    await click(button(fr.add));
    const call = last();
    expect(call.name).toBe('restoreArchive');
    expect((call.arg as ReadArchive).title).toBe('Les Marées');
    call.answer.resolve('0b2ad3f4-1c0e-4d55-9a51-2f6b8b1a7c11');
    await settle();
    expect(added).toEqual(['0b2ad3f4-1c0e-4d55-9a51-2f6b8b1a7c11']);
  });

  test('a library copy lists its works; adding can be cancelled and retried', async () => {
    const ids = ['aaaaaaaa-0000-4000-8000-000000000001', 'aaaaaaaa-0000-4000-8000-000000000002'];
    const written = await writeWorkshop(
      [
        { id: ids[0], createdAt: 1, archived: false, data: work.data },
        { id: ids[1], createdAt: 2, archived: true, data: sampleWork('Carnet', [1]).data },
      ],
      ids[0],
    );
    const { library, last } = fakeLibrary();
    await act(() => render(<CopiesPanel language="fr" library={library} />, container));
    await chooseFile(written.bytes, 'atelier.mirlworkshop');
    await typeCode(written.code);
    await click(button(fr.check));
    await untilTrue(() => $('.copy-works') !== null);
    expect([...container.querySelectorAll('.copy-works li')].map((li) => li.textContent)).toEqual([
      'Les Marées · 2 versions conservées',
      'Carnet · mis de côté · 1 version conservée',
    ]);
    expect(text('.open-copy .copy-found-title')).toBe(fr.libraryCopy);
    await click(button(fr.addWorks));
    expect(last().name).toBe('restoreWorkshop');
    expect((last().arg as ReadWorkshop).books).toHaveLength(2);
    expect(button(fr.openingInLibrary).disabled).toBe(true);
    expect(text('.open-copy .copy-status')).toBe(fr.addingWorks);
    await click(button(fr.cancel, document.querySelector('.copy-float')!));
    expect(text('.open-copy .copy-status')).toBe(fr.cancelling);
    await settle();
    expect(text('.open-copy .copy-error')).toBe(fr.addStopped);
    expect(document.querySelector('.copy-float')).toBeNull();

    await click(button(fr.addWorks));
    last().answer.resolve(0);
    await settle();
    expect(text('.copy-result')).toBe(fr.alreadyThere);
  });

  test.each<[string, () => Promise<[Uint8Array, string]>, string]>([
    ['a wrong code', async () => [(await writeArchive(work.data)).bytes, (await writeArchive(work.data)).code], fr.copyFailed],
    ['a file that is no copy', async () => [new TextEncoder().encode('# Un texte\n\nrien de plus'), 'MIRLR1.x'], fr.copyFailed],
    ['a library copy with a work code', async () => {
      const w = await writeWorkshop([{ id: 'aaaaaaaa-0000-4000-8000-000000000001', createdAt: 1, archived: false, data: work.data }], 'aaaaaaaa-0000-4000-8000-000000000001');
      return [w.bytes, 'MIRLR1.' + w.code.slice(7)];
    }, fr.workshopFailed],
  ])('%s shows its failure and keeps the fields', async (_name, make, expected) => {
    const [bytes, code] = await make();
    const { library } = fakeLibrary();
    await act(() => render(<CopiesPanel language="fr" library={library} />, container));
    await chooseFile(bytes, 'copie.mirl');
    await typeCode(code);
    await click(button(fr.check));
    await untilTrue(() => $('.open-copy .copy-error') !== null);
    expect(text('.open-copy .copy-error')).toBe(expected);
    expect($<HTMLInputElement>('.open-copy input[type="password"]')!.value).toBe(code);
  });

  test('a failed addition says the current works are unchanged', async () => {
    const { bytes, code } = await writeArchive(work.data);
    const { library, last } = fakeLibrary();
    await act(() => render(<CopiesPanel language="en" library={library} />, container));
    await chooseFile(bytes, 'manuscrit.mirl');
    await typeCode(code);
    await click(button(en.check));
    await untilTrue(() => $('.copy-found') !== null);
    expect(text('.copy-found-versions')).toBe('2 versions kept');
    await click(button(en.add));
    last().answer.reject(new Error('MIRL_ARCHIVE_REQUIRES_EMPTY_JOURNAL'));
    await settle();
    expect(text('.open-copy .copy-error')).toBe(en.restoreFailed);
    expect(await readArchive(bytes, code)).toBeTruthy();
  });
});

describe('the library copy', () => {
  test('shows the work count and date once prepared, then the same code steps', async () => {
    const { library, last } = fakeLibrary();
    const saved: string[] = [];
    await act(() => render(<CopiesPanel language="en" library={library} save={async (_b, n) => (saved.push(n), true)} />, container));
    const section = $('.library-copy')!;
    expect(text('.library-copy .copy-note')).toBe(en.notTransferred);
    await click(button(en.prepare, section));
    expect(text('.library-copy [role="status"]')).toBe(en.preparingWorkshop);
    const createdAt = Date.UTC(2025, 2, 14, 9, 30);
    last().answer.resolve({ bytes: new Uint8Array([9]), code: 'MIRLW1.code', count: 3, createdAt });
    await settle();
    expect(text('.library-copy .copy-summary')).toBe(`3 works · ${new Intl.DateTimeFormat('en', { dateStyle: 'medium', timeStyle: 'short' }).format(createdAt)}`);
    await click($<HTMLInputElement>('.library-copy input[type="checkbox"]')!);
    await click(button(en.save, section));
    await settle();
    expect(saved).toEqual(['atelier.mirlworkshop']);
  });

  test('a workshop that cannot be made shows the library copy failure or the capacity text', async () => {
    const { library, last } = fakeLibrary();
    await act(() => render(<CopiesPanel language="fr" library={library} />, container));
    const section = $('.library-copy')!;
    await click(button(fr.prepare, section));
    last().answer.reject(new Error('MIRL_WORKSHOP_UNFINISHED'));
    await settle();
    expect(text('.library-copy .copy-error')).toBe(fr.workshopFailed);
    await click(button(fr.prepare, section));
    last().answer.reject(new Error('MIRL_WORKSHOP_TOO_LARGE'));
    await settle();
    expect(text('.library-copy .copy-error')).toContain('La copie complète dépasse la capacité admise.');
  });
});
