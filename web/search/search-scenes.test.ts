import { describe, expect, it } from 'vitest';
import { FakeWorker, draftView } from './fixtures';
import { searchScenes, type SearchCursor } from './search-scenes';

function run(work: ReturnType<typeof draftView>, query: string, cursor: SearchCursor | null, pageSize?: number, worker = new FakeWorker(), signal = new AbortController().signal) {
  return { worker, page: searchScenes(work, query, false, cursor, signal, pageSize, { startWorker: () => worker, sceneTimeoutMs: 50 }) };
}

describe('searchScenes', () => {
  it('pages 41 matches as 40 and one, the next page starting exactly at the 41st', async () => {
    const work = draftView({ Un: ['lac '.repeat(20), 'lac '.repeat(20)], Deux: ['rien', 'un lac'] });
    const first = run(work, 'LAC', null);
    const page = await first.page;
    expect(page.items).toHaveLength(40);
    const last = work.scenes.find((s) => s.text.toString() === 'un lac')!;
    expect(page.next).toEqual({ sceneId: last.id, from: 3 });
    // Each scene asks only for what the page still needs, plus one.
    expect(first.worker.requests.map((r) => (r as { limit: number }).limit)).toEqual([41, 21, 1, 1]);
    expect(first.worker.terminated).toBe(true);

    const second = await run(work, 'lac', page.next).page;
    expect(second.items.map((i) => [i.sceneId, i.from, i.to, i.text])).toEqual([[last.id, 3, 6, 'lac']]);
    expect(second.next).toBeNull();
  });

  it('walks scenes in reading order and describes each match', async () => {
    const work = draftView({ 'Chapitre I': ['alpha', 'beta alpha'], 'Chapitre II': ['alpha '.repeat(30) + 'fin'] });
    const { items } = await run(work, 'alpha', null, 3).page;
    expect(items.map((i) => [i.title, i.chapter, i.from])).toEqual([
      ['Chapitre I · 1', 'Chapitre I', 0],
      ['Chapitre I · 2', 'Chapitre I', 5],
      ['Chapitre II · 1', 'Chapitre II', 0],
    ]);
    expect(items[2].excerpt).toBe(('alpha '.repeat(30) + 'fin').slice(0, 69));
  });

  it('skips trashed scenes', async () => {
    const work = draftView({ Un: ['mot', 'mot'] });
    const trashed = { ...work, scenes: work.scenes.map((s, i) => (i === 0 ? { ...s, trashed: true } : s)) };
    const { items } = await run(trashed, 'mot', null).page;
    expect(items.map((i) => i.sceneId)).toEqual([work.scenes[1].id]);
  });

  it.each([
    ['an error reply', (w: FakeWorker) => (w.answer = () => ({ error: true }))],
    ['a malformed reply', (w: FakeWorker) => (w.answer = () => ({ matches: [{ from: 3, to: 1 }] }))],
    ['a reply beyond the text', (w: FakeWorker) => (w.answer = () => ({ matches: [{ from: 0, to: 99 }] }))],
    ['a time-out', (w: FakeWorker) => (w.answer = () => undefined)],
    ['a worker error', (w: FakeWorker) => (w.answer = () => (w.fail(), undefined))],
  ])('fails the page on %s and terminates the worker', async (_name, sabotage) => {
    const worker = new FakeWorker();
    sabotage(worker);
    const { page } = run(draftView({ Un: ['mot'] }), 'mot', null, 40, worker);
    await expect(page).rejects.toThrow();
    expect(worker.terminated).toBe(true);
  });

  it('fails when the cursor’s scene is no longer active, and on a bad page size', async () => {
    const work = draftView({ Un: ['mot'] });
    await expect(run(work, 'mot', { sceneId: 'gone', from: 0 }).page).rejects.toThrow();
    for (const size of [0, 5001, 1.5]) await expect(run(work, 'mot', null, size).page).rejects.toThrow('Invalid search limit');
  });

  it('stops with a cancellation error at its next step', async () => {
    const controller = new AbortController();
    const worker = new FakeWorker();
    const { page } = run(draftView({ Un: ['mot', 'mot'] }), 'mot', null, 40, worker, controller.signal);
    controller.abort();
    await expect(page).rejects.toMatchObject({ name: 'AbortError' });
    expect(worker.terminated).toBe(true);
  });
});
