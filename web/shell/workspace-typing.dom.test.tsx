import { act } from 'preact/test-utils';
import { addScene } from '../model';
import { memoryJournal, writerWith } from '../writer/testing';
import type { WorkspaceSlots } from './contract';
import { mountWorkspace, step } from './testing';

// The workspace draws a keystroke's consequences after the frame that shows it: what it shows
// must still be right once that frame has gone, and "saved" must follow the journal.

let draws = 0;
const slots: WorkspaceSlots = {
  panels: {},
  writing: (ctx) => {
    draws++;
    return <p class="scenes">{ctx.scenes.map((s) => s.title).join(',')}</p>;
  },
};

const afterFrame = () => new Promise<void>((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));

/** A Writer whose appends wait until `release` is called (once it is open). */
async function heldWriter() {
  const journal = memoryJournal();
  const writer = await writerWith([['Chapitre I', ['Une', 'Deux']]], journal);
  const write = journal.append;
  const held: (() => void)[] = [];
  journal.append = (update) => new Promise((resolve, reject) => held.push(() => void write(update).then(resolve, reject)));
  const release = () => held.splice(0).forEach((go) => go());
  return { writer, journal, release, held };
}

describe('workspace while typing', () => {
  test('a burst of keystrokes draws once after the frame, with the right counts; "saved" waits for the append', async () => {
    const { writer, journal, release, held } = await heldWriter();
    const root = mountWorkspace(writer, null, 'fr', slots);
    const state = () => root.querySelector('.save-state')!.className;
    const words = () => root.querySelector('.rail-session')!.getAttribute('title');
    const text = writer.work.scenes[0].text;
    draws = 0;
    // Each character is a transaction of its own, as keystrokes are.
    act(() => {
      for (const ch of 'Trois mots ici') text.insert(text.length, ch);
    });
    expect(state()).toBe('save-state pending');
    expect(draws).toBe(0);
    await act(afterFrame);
    expect(draws).toBe(1);
    expect(words()).toBe('3 mots');
    // The save runs and its append is held: still pending, however long it takes.
    const flushed = writer.flush();
    await act(afterFrame);
    expect(held.length).toBe(1);
    expect(state()).toBe('save-state pending');
    await act(async () => {
      release();
      await flushed;
    });
    expect(journal.appended.length).toBeGreaterThan(0);
    expect(state()).toBe('save-state saved');
  });

  test('a change of the work view draws at once', async () => {
    const { writer } = await heldWriter();
    const root = mountWorkspace(writer, null, 'fr', slots);
    draws = 0;
    act(() => {
      addScene(writer.doc, writer.work.chapters[0], 'Trois');
    });
    expect(draws).toBe(1);
    expect(root.querySelector('.scenes')!.textContent).toBe('Une,Deux,Trois');
    await step(afterFrame);
  });
});
