import { describe, expect, it } from 'vitest';
import { createReference, setReferenceArchived, setSceneTrashed } from '../model';
import { memoryJournal, whenSaved, writerWith } from '../writer/testing';
import type { Writer } from '../writer';
import { AssistanceCode } from './errors';
import { inputRecord } from './instructions';
import { AssistanceRequest, type RequestInput } from './request';

const SCENE_TEXT = 'Le lac dort. Elle marche vers la rive, lentement.';

async function work() {
  const journal = memoryJournal();
  const writer = await writerWith([['Chapitre I', ['Ouverture', 'Suite']], ['Chapitre II', ['Vide']]], journal);
  const [first, second, empty] = writer.work.scenes;
  first.text.insert(0, SCENE_TEXT);
  second.text.insert(0, 'La nuit vient.');
  const card = createReference(writer.doc, 'character', 'Mara');
  writer.work.references[0].text.insert(0, 'Pêcheuse, taciturne.');
  await whenSaved(writer);
  return { writer, journal, first, second, empty, card };
}

type Work = Awaited<ReturnType<typeof work>>;

const input = (w: Work, over: Partial<RequestInput> = {}): RequestInput => ({
  task: 'language',
  language: 'fr',
  instruction: 'Relis la langue.',
  selections: [{ sceneId: w.first.id, from: 0, to: SCENE_TEXT.length, writable: true }],
  cards: [],
  ...over,
});

describe('making a request', () => {
  it('discloses the slices and cards in order, with writable targets only', async () => {
    const w = await work();
    const r = new AssistanceRequest(w.writer, input(w, {
      selections: [
        { sceneId: w.first.id, from: 13, to: 49, writable: true },
        { sceneId: w.second.id, from: 0, to: 14, writable: false },
      ],
      cards: [w.card],
    }));
    expect(r.request.parts).toEqual([
      { id: 's1', kind: 'scene', title: 'Ouverture', chapter: 'Chapitre I', text: SCENE_TEXT.slice(13, 49), writable: true },
      { id: 's2', kind: 'scene', title: 'Suite', chapter: 'Chapitre I', text: 'La nuit vient.', writable: false },
      { id: 'r3', kind: 'character', title: 'Mara', text: 'Pêcheuse, taciturne.', writable: false },
    ]);
    expect(r.target('s1')).toEqual({ sceneId: w.first.id, start: 13, text: SCENE_TEXT.slice(13, 49) });
    expect(r.target('s2')).toBeUndefined();
    expect(r.revision).toBe(w.writer.changeId);
    expect(Object.isFrozen(r.request)).toBe(true);
    // The input record names its members in the fixed order.
    expect(Object.keys(JSON.parse(inputRecord(r.request)))).toEqual(['requestId', 'task', 'language', 'instruction', 'parts']);
    expect(Object.keys(JSON.parse(inputRecord(r.request)).parts[2])).toEqual(['id', 'kind', 'title', 'text', 'writable']);
  });

  const refusals: [string, (w: Work) => Partial<RequestInput>, string][] = [
    ['a blank instruction', () => ({ instruction: '  \n' }), AssistanceCode.invalid],
    ['an instruction of 4001 characters', () => ({ instruction: 'x'.repeat(4001) }), AssistanceCode.invalid],
    ['an unpaired surrogate in the instruction', () => ({ instruction: 'x\ud83d' }), AssistanceCode.invalid],
    ['no part at all', () => ({ selections: [], cards: [] }), AssistanceCode.invalid],
    ['one scene twice', (w) => ({ selections: [0, 1].map(() => ({ sceneId: w.first.id, from: 0, to: 2, writable: false })) }), AssistanceCode.invalid],
    ['one card twice', (w) => ({ cards: [w.card, w.card] }), AssistanceCode.invalid],
    ['an unknown scene', () => ({ selections: [{ sceneId: 'nope', from: 0, to: 0, writable: true }] }), AssistanceCode.invalid],
    ['an end before the start', (w) => ({ selections: [{ sceneId: w.first.id, from: 5, to: 3, writable: true }] }), AssistanceCode.invalid],
    ['an end past the text', (w) => ({ selections: [{ sceneId: w.first.id, from: 0, to: 999, writable: true }] }), AssistanceCode.invalid],
    ['a non-boolean permission', (w) => ({ selections: [{ sceneId: w.first.id, from: 0, to: 2, writable: 1 as unknown as boolean }] }), AssistanceCode.invalid],
    ['51 cards', (w) => ({ cards: Array.from({ length: 51 }, () => w.card) }), AssistanceCode.invalid],
    ['an unknown task', () => ({ task: 'translate' as never }), AssistanceCode.invalid],
  ];
  it.each(refusals)('refuses %s', async (_, change, code) => {
    const w = await work();
    expect(() => new AssistanceRequest(w.writer, input(w, change(w)))).toThrow(code);
  });

  it('refuses trashed scenes, archived cards and a cut through an emoji', async () => {
    const w = await work();
    w.empty.text.insert(0, 'Le phare 👩‍👩‍👧 veille.');
    setSceneTrashed(w.writer.doc, w.second.id, true);
    setReferenceArchived(w.writer.doc, w.card, true);
    const one = (sceneId: string, from: number, to: number) => input(w, { selections: [{ sceneId, from, to, writable: true }] });
    expect(() => new AssistanceRequest(w.writer, one(w.second.id, 0, 1))).toThrow(AssistanceCode.invalid);
    expect(() => new AssistanceRequest(w.writer, input(w, { cards: [w.card] }))).toThrow(AssistanceCode.invalid);
    expect(() => new AssistanceRequest(w.writer, one(w.empty.id, 0, 11))).toThrow(AssistanceCode.invalid);
    expect(() => new AssistanceRequest(w.writer, one(w.empty.id, 9, 17))).not.toThrow();
  });

  it('counts the instruction, slices, titles and chapter names together against 64000 characters', async () => {
    const w = await work();
    const fixed = 'Relis la langue.'.length + 'Vide'.length + 'Chapitre II'.length;
    w.empty.text.insert(0, 'x'.repeat(64_000 - fixed + 1));
    const upTo = (to: number) => input(w, { selections: [{ sceneId: w.empty.id, from: 0, to, writable: false }] });
    expect(() => new AssistanceRequest(w.writer, upTo(64_000 - fixed))).not.toThrow();
    expect(() => new AssistanceRequest(w.writer, upTo(64_000 - fixed + 1))).toThrow(AssistanceCode.limit);
    w.empty.text.insert(0, 'x'.repeat(fixed));
    // One slice is at most 64000 characters, whatever else is sent.
    expect(() => new AssistanceRequest(w.writer, upTo(64_001))).toThrow(AssistanceCode.invalid);
  });
});

describe('reviewing and applying a proposal', () => {
  // Five edits on the slice that starts at 13: "Elle marche vers la rive, lentement."
  const FIVE = [
    { partId: 's1', from: 0, to: 4, replacement: 'Mara' },
    { partId: 's1', from: 5, to: 11, replacement: 'avance' },
    { partId: 's1', from: 12, to: 16, replacement: 'jusqu’à' },
    { partId: 's1', from: 20, to: 24, replacement: 'grève' },
    { partId: 's1', from: 26, to: 35, replacement: 'sans hâte' },
  ];
  const sliced = (w: Work) => input(w, { selections: [{ sceneId: w.first.id, from: 13, to: SCENE_TEXT.length - 1, writable: true }] });

  it('applies exactly the kept second and fourth edits after one version, and one undo restores', async () => {
    const w = await work();
    const r = new AssistanceRequest(w.writer, sliced(w));
    r.receive({ requestId: r.request.id, observations: [], edits: FIVE });
    const marks = w.journal.marks.length;
    const result = await r.accept('Avant proposition', [3, 1]);
    expect(result).toEqual({ count: 2, saved: true });
    expect(w.first.text.toString()).toBe('Le lac dort. Elle avance vers la grève, lentement.');
    expect(w.journal.marks.slice(marks)).toEqual([{ kind: 'manual', label: 'Avant proposition' }]);
    expect(r.active).toBe(false);
    w.writer.undoFor(w.first.text).undo();
    expect(w.first.text.toString()).toBe(SCENE_TEXT);
  });

  it.each([
    ['an index twice', [1, 1]],
    ['an index past the edits', [5]],
    ['a fractional index', [0.5]],
  ])('refuses %s and changes nothing', async (_, kept) => {
    const w = await work();
    const r = new AssistanceRequest(w.writer, sliced(w));
    r.receive({ requestId: r.request.id, observations: [], edits: FIVE });
    await expect(r.accept('Avant proposition', kept)).rejects.toThrow(AssistanceCode.invalid);
    expect(w.first.text.toString()).toBe(SCENE_TEXT);
  });

  it('withdraws the request on any change of the work: the reply is then refused and nothing applies', async () => {
    const w = await work();
    const r = new AssistanceRequest(w.writer, sliced(w));
    let told = 0;
    r.subscribe(() => told++);
    // One character typed in another scene while the reply is awaited.
    w.second.text.insert(0, 'x');
    expect(r.active).toBe(false);
    expect(told).toBe(1);
    expect(() => r.receive({ requestId: r.request.id, observations: [], edits: FIVE })).toThrow(AssistanceCode.revoked);
    const marks = w.journal.marks.length;
    await expect(r.accept('Avant proposition')).rejects.toThrow(AssistanceCode.revoked);
    expect(w.journal.marks.length).toBe(marks);
    expect(w.first.text.toString()).toBe(SCENE_TEXT);
  });

  it('refuses to apply when the work changes while the version is kept', async () => {
    const w = await work();
    const r = new AssistanceRequest(w.writer, sliced(w));
    r.receive({ requestId: r.request.id, observations: [], edits: FIVE });
    w.journal.onMark = () => w.second.text.insert(0, 'x');
    await expect(r.accept('Avant proposition', [0])).rejects.toThrow('MIRL_CHANGED_DURING_REPLACEMENT');
    expect(w.first.text.toString()).toBe(SCENE_TEXT);
    expect(r.active).toBe(false);
  });

  it('builds the follow-up from the same parts and refuses a reply carrying the previous id', async () => {
    const w = await work();
    const r = new AssistanceRequest(w.writer, sliced(w));
    const proposal = r.receive({ requestId: r.request.id, observations: [], edits: FIVE.slice(0, 2) });
    expect(() => r.followUp('  ')).toThrow(AssistanceCode.invalid);
    expect(() => r.followUp('x'.repeat(4001))).toThrow(AssistanceCode.invalid);
    const next = r.followUp('Plus sobre.');
    expect(r.active).toBe(false);
    expect(next.request.parts).toEqual(r.request.parts);
    expect(next.request.previousInstruction).toBe('Relis la langue.');
    expect(next.request.previousResponse).toBe(proposal);
    const sent = JSON.parse(inputRecord(next.request));
    expect(Object.keys(sent)).toEqual(['requestId', 'task', 'language', 'instruction', 'previousInstruction', 'previousResponse', 'parts']);
    expect(sent.previousResponse.requestId).toBe(r.request.id);
    expect(() => next.receive({ requestId: r.request.id, observations: [], edits: [] })).toThrow(AssistanceCode.invalidProposal);
    expect(next.receive({ requestId: next.request.id, observations: [], edits: [] }).edits).toEqual([]);
  });

  it('refuses a follow-up whose texts together pass 64000 characters, keeping the proposal', async () => {
    const w = await work();
    const r = new AssistanceRequest(w.writer, sliced(w));
    r.receive({ requestId: r.request.id, observations: [], edits: [{ partId: 's1', from: 0, to: 0, replacement: 'x'.repeat(64_000) }] });
    expect(() => r.followUp('Plus sobre.')).toThrow(AssistanceCode.limit);
    expect(r.proposal).not.toBeNull();
  });
});
