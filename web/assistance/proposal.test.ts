import { describe, expect, it } from 'vitest';
import { createReference } from '../model';
import { memoryJournal, whenSaved, writerWith } from '../writer/testing';
import { AssistanceCode } from './errors';
import { AssistanceRequest } from './request';

// s1: a writable slice with an emoji family, a flag and a combining accent; s2: a read-only scene; r3: a card.
const TEXT = `Un été 👩‍👩‍👧 au bord du lac. Le drapeau 🇫🇷 flotte. Cafe\u0301 noir. ${'a'.repeat(200)}`;
const TAIL = TEXT.length - 200;
const FAMILY = TEXT.indexOf('👩');
const FLAG = TEXT.indexOf('🇫');
const ACCENT = TEXT.indexOf('\u0301');

type Fixture = Awaited<ReturnType<typeof open>>;
let shared: Promise<Fixture> | null = null;

// One work for every case; each case gets a request of its own on it.
async function request() {
  shared ??= open();
  const fixture = await shared;
  return { ...fixture, request: fixture.make() };
}

async function open() {
  const journal = memoryJournal();
  const writer = await writerWith([['Chapitre I', ['Ouverture', 'Suite']]], journal);
  const [first, second] = writer.work.scenes;
  first.text.insert(0, `Avant. ${TEXT}`);
  second.text.insert(0, 'La nuit vient.');
  const card = createReference(writer.doc, 'character', 'Mara');
  await whenSaved(writer);
  const make = () => new AssistanceRequest(writer, {
    task: 'language',
    language: 'fr',
    instruction: 'Relis la langue.',
    selections: [
      { sceneId: first.id, from: 7, to: 7 + TEXT.length, writable: true },
      { sceneId: second.id, from: 0, to: 14, writable: false },
    ],
    cards: [card],
  });
  return { writer, journal, first, make };
}

const edit = (from: number, to: number, replacement = 'x', partId = 's1') => ({ partId, from, to, replacement });
const observation = (partId = 's1', text = 'Une remarque.', kind = 'style') => ({ kind, partId, text });

describe('validating a reply', () => {
  const accepted: [string, unknown[], unknown[]][] = [
    ['no observation and no edit', [], []],
    ['an observation on a card and on a read-only scene', [observation('r3'), observation('s2', 'Rythme.', 'continuity')], []],
    ['an edit ending exactly where the next begins', [], [edit(0, 2), edit(2, 6)]],
    ['an insertion, then an edit one unit later', [], [edit(3, 3), edit(4, 6)]],
    ['edits around the emoji family and the flag', [], [edit(FAMILY, FAMILY + 8, '🌊'), edit(FLAG, FLAG + 4, 'drapeau')]],
    ['an insertion at the very end', [], [edit(TEXT.length, TEXT.length, ' Fin.')]],
    ['40 observations', Array.from({ length: 40 }, () => observation()), []],
    ['100 insertions', [], Array.from({ length: 100 }, (_, i) => edit(TAIL + i * 2, TAIL + i * 2))],
  ];
  it.each(accepted)('accepts %s', async (_, observations, edits) => {
    const { request } = await request_();
    const proposal = request.receive({ requestId: request.request.id, observations, edits });
    expect(proposal.observations).toEqual(observations);
    expect(proposal.edits).toEqual(edits);
    expect(Object.isFrozen(proposal.edits)).toBe(true);
  });

  const refused: [string, (id: string) => unknown, string][] = [
    ['an extra member', (id) => ({ requestId: id, observations: [], edits: [], summary: '' }), AssistanceCode.invalidProposal],
    ['a missing member', (id) => ({ requestId: id, observations: [] }), AssistanceCode.invalidProposal],
    ['another request id', () => ({ requestId: crypto.randomUUID(), observations: [], edits: [] }), AssistanceCode.invalidProposal],
    ['41 observations', (id) => ({ requestId: id, observations: Array.from({ length: 41 }, () => observation()), edits: [] }), AssistanceCode.invalidProposal],
    ['101 edits', (id) => ({ requestId: id, observations: [], edits: Array.from({ length: 101 }, (_, i) => edit(TAIL + i, TAIL + i)) }), AssistanceCode.invalidProposal],
    ['an unknown kind', (id) => ({ requestId: id, observations: [observation('s1', 'x', 'language|continuity|style')], edits: [] }), AssistanceCode.invalidProposal],
    ['an observation on an unknown part', (id) => ({ requestId: id, observations: [observation('s9')], edits: [] }), AssistanceCode.invalidProposal],
    ['a blank observation', (id) => ({ requestId: id, observations: [observation('s1', ' \n ')], edits: [] }), AssistanceCode.invalidProposal],
    ['an observation of 3001 characters', (id) => ({ requestId: id, observations: [observation('s1', 'x'.repeat(3001))], edits: [] }), AssistanceCode.invalidProposal],
    ['an extra member in an observation', (id) => ({ requestId: id, observations: [{ ...observation(), confidence: 1 }], edits: [] }), AssistanceCode.invalidProposal],
    ['an edit of a card', (id) => ({ requestId: id, observations: [], edits: [edit(0, 1, 'x', 'r3')] }), AssistanceCode.invalidProposal],
    ['an edit of a read-only scene', (id) => ({ requestId: id, observations: [], edits: [edit(0, 1, 'x', 's2')] }), AssistanceCode.invalidProposal],
    ['two insertions at one point', (id) => ({ requestId: id, observations: [], edits: [edit(3, 3), edit(3, 3)] }), AssistanceCode.invalidProposal],
    ['an edit starting at an insertion point', (id) => ({ requestId: id, observations: [], edits: [edit(3, 3), edit(3, 5)] }), AssistanceCode.invalidProposal],
    ['overlapping edits', (id) => ({ requestId: id, observations: [], edits: [edit(0, 4), edit(3, 6)] }), AssistanceCode.invalidProposal],
    ['edits out of order', (id) => ({ requestId: id, observations: [], edits: [edit(5, 6), edit(0, 1)] }), AssistanceCode.invalidProposal],
    ['a start between the halves of an emoji', (id) => ({ requestId: id, observations: [], edits: [edit(FAMILY + 1, FAMILY + 8)] }), AssistanceCode.invalidProposal],
    ['an end inside the emoji family', (id) => ({ requestId: id, observations: [], edits: [edit(FAMILY, FAMILY + 2)] }), AssistanceCode.invalidProposal],
    ['a cut between the two letters of a flag', (id) => ({ requestId: id, observations: [], edits: [edit(FLAG + 2, FLAG + 4)] }), AssistanceCode.invalidProposal],
    ['a cut between a letter and its accent', (id) => ({ requestId: id, observations: [], edits: [edit(ACCENT, ACCENT + 1, '')] }), AssistanceCode.invalidProposal],
    ['an end past the part', (id) => ({ requestId: id, observations: [], edits: [edit(0, TEXT.length + 1)] }), AssistanceCode.invalidProposal],
    ['an end before the start', (id) => ({ requestId: id, observations: [], edits: [edit(4, 2)] }), AssistanceCode.invalidProposal],
    ['a fractional offset', (id) => ({ requestId: id, observations: [], edits: [edit(1.5, 2)] }), AssistanceCode.invalidProposal],
    ['an offset written as text', (id) => ({ requestId: id, observations: [], edits: [{ ...edit(0, 1), from: '0' }] }), AssistanceCode.invalidProposal],
    ['a negative offset', (id) => ({ requestId: id, observations: [], edits: [edit(-1, 1)] }), AssistanceCode.invalidProposal],
    ['an unpaired surrogate in a replacement', (id) => ({ requestId: id, observations: [], edits: [edit(0, 1, '\ud83c')] }), AssistanceCode.invalidProposal],
    ['a replacement of 64001 characters', (id) => ({ requestId: id, observations: [], edits: [edit(0, 1, 'x'.repeat(64_001))] }), AssistanceCode.invalidProposal],
    [
      'texts together one character over 256000',
      (id) => ({
        requestId: id,
        observations: [observation('s1', 'x'.repeat(1))],
        edits: [0, 2, 4, 6].map((at) => edit(at, at, 'x'.repeat(64_000))),
      }),
      AssistanceCode.limit,
    ],
    ['an array', () => [], AssistanceCode.invalidProposal],
  ];
  it.each(refused)('refuses %s', async (_, make, code) => {
    const { request, writer } = await request_();
    const before = writer.work.scenes[0].text.toString();
    expect(() => request.receive(make(request.request.id))).toThrow(code);
    expect(request.proposal).toBeNull();
    expect(writer.work.scenes[0].text.toString()).toBe(before);
  });

  it('accepts the same reply again and nothing else once a proposal exists', async () => {
    const { request } = await request_();
    const reply = { requestId: request.request.id, observations: [observation()], edits: [] };
    const proposal = request.receive(reply);
    expect(request.receive(reply)).toBe(proposal);
    expect(() => request.receive({ ...reply })).toThrow(AssistanceCode.invalidProposal);
  });
});

const request_ = request;
