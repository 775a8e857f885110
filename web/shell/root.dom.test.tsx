import { render } from 'preact';
import { act } from 'preact/test-utils';
import { renameWork } from '../model';
import type { Writer } from '../writer';
import { writerWith } from '../writer/testing';
import type { BookEntry, LibraryLike } from './contract';
import { ShellRuntime } from './offline/runtime';
import { DEFAULT_PREFERENCES } from './preferences';
import { Root } from './root';
import { byText, step, testSlots } from './testing';

// A library of two works whose switch rebuilds the workspace while it runs, as the real one does.
async function twoWorks() {
  const writers: Record<string, Writer> = { a: await writerWith([['Un', ['a']]]), b: await writerWith([['Deux', ['b']]]) };
  renameWork(writers.a.doc, 'Premier');
  renameWork(writers.b.doc, 'Second');
  const listeners = new Set<() => void>();
  const books: BookEntry[] = [
    { id: 'a', title: 'Premier', ready: true },
    { id: 'b', title: 'Second', ready: true },
  ];
  const library = {
    busy: false,
    activeId: 'a',
    books,
    writer: writers.a,
    linked: false,
    subscribe: (l: () => void) => (listeners.add(l), () => listeners.delete(l)),
    async select(id: string) {
      library.activeId = id;
      library.writer = writers[id];
      for (const l of listeners) l();
      // The new workspace is drawn before the switch settles.
      await new Promise((resolve) => setTimeout(resolve, 1));
    },
  };
  return library as unknown as LibraryLike & { activeId: string };
}

const openPanel = () => {
  const aside = document.querySelector('#work-panel')!;
  return aside.hasAttribute('hidden') ? null : aside.className.replace('panel panel-', '');
};

describe('the root view', () => {
  test('opening another work from the library opens its plan, the first time as every time', async () => {
    const library = await twoWorks();
    const host = document.createElement('div');
    document.body.append(host);
    act(() => render(<Root library={library} runtime={new ShellRuntime()} slots={testSlots} initialPrefs={DEFAULT_PREFERENCES} initialPanel={null} />, host));
    for (const [other, title] of [['b', 'Second'], ['a', 'Premier']] as const) {
      await step(() => document.querySelector<HTMLElement>('.rail-library')!.click());
      await step(() => byText(document, '.book-title', title).closest('button')!.click());
      await step(() => new Promise((resolve) => setTimeout(resolve, 5)));
      expect(library.activeId).toBe(other);
      expect(openPanel()).toBe('plan');
    }
    // Building a workspace some other way opens no panel of its own.
    await step(() => library.select('b'));
    await step(() => new Promise((resolve) => setTimeout(resolve, 5)));
    expect(openPanel()).toBeNull();
    act(() => render(null, host));
    host.remove();
  });
});
