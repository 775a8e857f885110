import { addSeason, setEpisodeSeason, setSeriesKind } from '../model';
import { shape } from './fixtures';
import { writerWith } from '../writer/testing';
import { byText, mountWorkspace, step } from '../shell/testing';

// happy-dom lays nothing out: give every plan row a 20 px box, top to bottom.
function layOut(): void {
  const put = (el: Element, top: number, bottom: number) =>
    Object.defineProperty(el, 'getBoundingClientRect', {
      configurable: true,
      value: () => ({ top, bottom, left: 0, right: 300, width: 300, height: bottom - top, x: 0, y: top, toJSON: () => ({}) }),
    });
  let y = 0;
  for (const group of document.querySelectorAll('[data-plan-group]')) {
    const groupTop = y;
    if (group.querySelector('.plan-season-row')) y += 20;
    for (const chapter of group.querySelectorAll('[data-plan-chapter]')) {
      const top = y;
      y += 20;
      for (const scene of chapter.querySelectorAll('[data-plan-scene]')) {
        put(scene, y, y + 20);
        y += 20;
      }
      put(chapter.querySelector('.plan-add-scene')!, y, y + 20);
      y += 20;
      put(chapter, top, y);
    }
    y += 20;
    put(group, groupTop, y);
    y += 10;
  }
  put(document.querySelector('.plan')!, 0, y);
  put(document.querySelector('#work-panel')!, -1000, 2000);
}

const pointer = (type: string, x: number, y: number) =>
  new PointerEvent(type, { bubbles: true, button: 0, clientX: x, clientY: y, pointerType: 'mouse' });

/** Presses on `title`, moves to the middle of rows (by y), and releases unless `release` is false. */
async function drag(title: HTMLElement, path: number[], release = true) {
  layOut();
  await step(() => title.dispatchEvent(pointer('pointerdown', 50, 0)));
  for (const y of path) await step(() => window.dispatchEvent(pointer('pointermove', 50, y)));
  if (release) await step(() => window.dispatchEvent(pointer('pointerup', 50, path[path.length - 1])));
}

const line = () => document.querySelector<HTMLElement>('.plan-drop-line');
const status = () => document.querySelector('.plan-status')?.textContent ?? '';
const active = () => document.querySelector('.active-scene')?.textContent;

describe('drag and drop', () => {
  // Rows: Un 0, a 20, b 40, its Scène + 60; Deux 80, its Scène + 100; Chapitre + 120.
  test('a scene dropped on an empty chapter goes to its end; the click after the release is swallowed', async () => {
    const writer = await writerWith([['Un', ['a', 'b']], ['Deux', []]]);
    mountWorkspace(writer);
    await drag(byText(document, '.plan-title', 'b'), [45, 110], false);
    const plan = document.querySelector('.plan')!;
    expect(plan.getAttribute('data-plan-dragging')).toBe('true');
    expect(document.querySelector('.plan-drag-status')!.textContent).toBe('Déplacement en cours. Échap pour annuler.');
    expect(document.querySelector<HTMLElement>('.plan-drag-label')!.style.left).toBe('62px');
    expect(line()!.style.top).toBe('96px');
    expect(line()!.style.left).toBe('18px');
    expect(line()!.style.width).toBe('264px');
    await step(() => window.dispatchEvent(pointer('pointerup', 50, 110)));
    await step(() => byText(document, '.plan-title', 'b').click());
    expect(shape(writer)).toEqual(['Un: a', 'Deux: b']);
    expect(status()).toBe('Déplacement effectué.');
    expect(active()).toBe('a');
    expect(plan.hasAttribute('data-plan-dragging')).toBe(false);
  });

  test('a gesture shorter than 8 px stays a press; a drop in place changes nothing and says nothing', async () => {
    const writer = await writerWith([['Un', ['a', 'b']]]);
    mountWorkspace(writer);
    const b = byText(document, '.plan-title', 'b');
    await drag(b, [5]);
    expect(document.querySelector('.plan-dragging')).toBeNull();
    await step(() => b.click());
    expect(active()).toBe('b');
    await drag(b, [20, 55]);
    expect(shape(writer)).toEqual(['Un: a, b']);
    expect(status()).toBe('');
  });

  test('Escape ends the drag without a move and leaves the panel open', async () => {
    const writer = await writerWith([['Un', ['a', 'b']]]);
    mountWorkspace(writer);
    await drag(byText(document, '.plan-title', 'b'), [10], false);
    expect(line()).not.toBeNull();
    await step(() => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })));
    expect(document.querySelector('.plan-dragging')).toBeNull();
    expect(document.querySelector<HTMLElement>('#work-panel')!.hidden).toBe(false);
    await step(() => window.dispatchEvent(pointer('pointerup', 50, 10)));
    expect(shape(writer)).toEqual(['Un: a, b']);
  });

  test('a chapter moves within its season; over another season there is no line and no move', async () => {
    const writer = await writerWith([['Un', ['a']], ['Deux', ['b']], ['Trois', ['c']]]);
    setSeriesKind(writer.doc, 'series', 'Saison 1');
    const second = addSeason(writer.doc, 'Saison 2');
    setEpisodeSeason(writer.doc, writer.work.chapters[2], second);
    mountWorkspace(writer);
    // Season 1 (0–180): heading, Un 20–80, Deux 80–140, Épisode +; season 2 from 190: heading, Trois 210–270.
    await drag(byText(document, '.plan-chapter-title', 'Deux'), [230], false);
    expect(document.querySelector('.plan-dragging')).not.toBeNull();
    expect(line()).toBeNull();
    await step(() => window.dispatchEvent(pointer('pointerup', 50, 230)));
    expect(shape(writer)).toEqual(['Un: a', 'Deux: b', 'Trois: c']);
    await drag(byText(document, '.plan-chapter-title', 'Deux'), [30]);
    expect(shape(writer)).toEqual(['Deux: b', 'Un: a', 'Trois: c']);
  });
});
