import * as Y from 'yjs';
import { describe, expect, test } from 'vitest';
import { appendDraft } from './draft';
import { ErrorCode, ModelMessage } from './errors';
import { newWork } from './fixtures';
import { groupBySeason } from './groups';
import { toManuscript } from './manuscript';
import { toMarkdown } from './markdown';
import { moveChapter, moveScene, moveSeason } from './moves';
import { applyOutline, toOutline } from './outline';
import { readWorkState, readWorkView } from './read';
import { readWorkStateFully, type WorkState } from './read-steps';
import { createReference, renameReference, setReferenceArchived } from './references';
import { addSeason, renameSeason, setEpisodeSeason, setSeriesKind, stepSeason } from './series';
import { applySnapshot, toSnapshot } from './snapshot';
import {
  addChapter,
  addScene,
  renameChapter,
  renameScene,
  renameWork,
  setDetails,
  setSceneTrashed,
  startScene,
} from './structure';
import { prng } from '../testing';
import type { Outline, Snapshot, WorkView } from './types';

// Replicas of one work apply random operations and exchange their updates
// in random orders; every state they pass through must read, and once all
// updates are exchanged they must read identically.
//
// Yjs applies the deletions of an update at once even when its insertions
// must wait for an earlier update: a document holding such pending parts can
// briefly lack a key whose new value is still waiting (a title, a card's
// flag). Those in-between states are not works; sync applies complete
// differences, and reading is required of every document without pending parts.

const SEEDS = 40;
const REPLICAS = 3;
const STEPS = 70;
const REMOTE = Symbol('remote');
const KNOWN = new Set<string>([...Object.values(ErrorCode), ...Object.values(ModelMessage)]);

interface Replica {
  doc: Y.Doc;
  inbox: Uint8Array[];
  outlines: Outline[];
  snapshots: Snapshot[];
}

/** True when the document holds no update part waiting for an earlier one. */
function complete(doc: Y.Doc): boolean {
  return doc.store.pendingStructs === null && doc.store.pendingDs === null;
}

/** What every view must satisfy, whatever the merges did. */
function checkInvariants(view: WorkView): void {
  expect(new Set(view.chapters).size).toBe(view.chapters.length);
  const shown = view.chapters.map((c) => (Object.hasOwn(view.chapterTitles, c) ? view.chapterTitles[c] : c));
  expect(new Set(shown).size).toBe(shown.length);
  for (const c of Object.keys(view.chapterTitles)) expect(view.chapters).toContain(c);
  for (let i = 1; i < view.scenes.length; i++) {
    const [a, b] = [view.scenes[i - 1], view.scenes[i]];
    expect(a.position < b.position || (a.position === b.position && a.id < b.id)).toBe(true);
  }
  expect(view.scenes.length).toBeGreaterThan(0);
  const ids = view.references.map((r) => r.id);
  expect([...ids].sort()).toEqual(ids);
  if (view.series) {
    const seasons = view.series.seasons;
    expect(new Set(seasons.map((s) => s.id)).size).toBe(seasons.length);
    expect(new Set(seasons.map((s) => s.title)).size).toBe(seasons.length);
    for (const [chapter, season] of Object.entries(view.series.episodeSeasons)) {
      expect(view.chapters).toContain(chapter);
      expect(seasons.some((s) => s.id === season)).toBe(true);
    }
  }
  expect(groupBySeason(view).flatMap((g) => g.chapters)).toEqual(view.chapters);
  toMarkdown(view);
  toManuscript(view);
}

/** Everything a reader can see, as one comparable string. */
function fingerprint(doc: Y.Doc): string {
  const view = readWorkView(doc);
  return JSON.stringify({
    snapshot: toSnapshot(view),
    scenes: view.scenes.map((s) => [s.id, s.position, s.chapterTitle]),
    groups: groupBySeason(view),
    markdown: toMarkdown(view),
  });
}

/** The state a read keeps in step with the document, as comparable data. */
function stateShape(state: WorkState): unknown {
  const { view } = state;
  return {
    view: { ...view, scenes: view.scenes.map((s) => ({ ...s, text: s.text.toString() })), references: view.references.map((c) => ({ ...c, text: c.text.toString() })) },
    scenes: [...state.scenes].map(([id, e]) => [id, e.view.position, e.view.chapterTitle, e.map === state.sceneArray.get(state.sceneArray.toArray().indexOf(e.map))]),
    sceneChapters: [...state.sceneChapters].sort(),
    listed: [...state.listed],
    displayed: [...state.displayed],
    sceneIdsUnique: state.sceneIdsUnique,
    seasonRanks: [...state.seasonRanks],
  };
}

/** The kept state must be exactly what a full read gives, a refusal included. */
function expectSameAsFullRead(doc: Y.Doc): void {
  const outcome = (read: (d: Y.Doc) => WorkState) => {
    try {
      return stateShape(read(doc));
    } catch (error) {
      return { refused: (error as Error).message };
    }
  };
  expect(outcome(readWorkState)).toEqual(outcome(readWorkStateFully));
}

const CHAPTER_TITLES = ['Acte', 'Acte (1)', 'Acte (2)', 'Un', 'Deux', 'Prologue', ' Acte '];
const SEASON_TITLES = ['Saison 1', 'Saison 2', 'Saison (1)', 'Finale'];

function randomOperation(r: Replica, rnd: () => number): () => unknown {
  const doc = r.doc;
  const view = readWorkView(doc);
  const pick = <T,>(list: readonly T[]): T | undefined => (list.length ? list[Math.floor(rnd() * list.length)] : undefined);
  const chapter = () => pick(view.chapters) ?? 'absent';
  const scene = () => pick(view.scenes)?.id ?? 'absent';
  const season = () => pick(view.series?.seasons ?? [])?.id ?? 'absent';
  const card = () => pick(view.references)?.id ?? 'absent';
  const maybe = <T,>(value: () => T): T | null => (rnd() < 0.3 ? null : value());
  const ops: (() => unknown)[] = [
    () => addScene(doc, chapter(), `S${Math.floor(rnd() * 100)}`),
    () => addScene(doc, chapter(), ''),
    () => addChapter(doc, pick(CHAPTER_TITLES)!, rnd() < 0.5 ? undefined : rnd() < 0.5 ? null : season()),
    () => renameChapter(doc, chapter(), pick(CHAPTER_TITLES)!),
    () => renameScene(doc, scene(), `R${Math.floor(rnd() * 10)}`),
    () => renameWork(doc, pick(['Roman', 'Saga', ' ']) as string),
    () => setSceneTrashed(doc, scene(), true),
    () => setSceneTrashed(doc, scene(), false),
    () => setSceneTrashed(doc, scene(), rnd() < 0.5),
    () => moveChapter(doc, chapter(), maybe(chapter)),
    () => moveScene(doc, scene(), chapter(), maybe(scene)),
    () => moveScene(doc, scene(), chapter(), maybe(scene)),
    () => moveSeason(doc, season(), maybe(season)),
    () => stepSeason(doc, season(), rnd() < 0.5 ? -1 : 1),
    () => setEpisodeSeason(doc, chapter(), season()),
    () => addSeason(doc, pick(SEASON_TITLES)!),
    () => renameSeason(doc, season(), pick(SEASON_TITLES)!),
    () => setSeriesKind(doc, pick(['chapters', 'series', 'mini-series'] as const)!, 'Saison 1'),
    () => createReference(doc, pick(['character', 'place', 'note'] as const)!, `Fiche ${Math.floor(rnd() * 5)}`),
    () => renameReference(doc, card(), `Nom ${Math.floor(rnd() * 5)}`),
    () => setReferenceArchived(doc, card(), rnd() < 0.5),
    () => setDetails(doc, rnd() < 0.5 ? { author: `A${Math.floor(rnd() * 3)}` } : { language: pick(['fr', 'en'] as const) }),
    () => startScene(doc, 'Chapitre', 'Reprise'),
    () =>
      appendDraft(doc, {
        title: 'Import',
        chapters: [{ title: pick(CHAPTER_TITLES)!, scenes: [{ title: 'i', text: 'importé\n## titre' }] }],
      }),
    () => applyOutline(doc, pick(r.outlines)!),
    () => applySnapshot(doc, pick(r.snapshots)!),
    () => {
      const s = pick(view.scenes);
      if (s) s.text.insert(Math.floor(rnd() * (s.text.length + 1)), pick(['mot ', '\n', '# ', 'é'])!);
    },
    () => {
      r.outlines.push(toOutline(view));
      r.snapshots.push(toSnapshot(view));
    },
  ];
  return pick(ops)!;
}


function runOperation(r: Replica, rnd: () => number): void {
  const before = Y.encodeStateVector(r.doc);
  try {
    // On a document with pending parts the read may fail: a refusal too.
    randomOperation(r, rnd)();
  } catch (error) {
    // Only the model's own refusals, and a refusal writes nothing.
    expect(KNOWN.has((error as Error).message), String(error)).toBe(true);
    expect(Y.encodeStateVector(r.doc)).toEqual(before);
  }
}

describe('randomized merges', () => {
  test.each(Array.from({ length: SEEDS }, (_, i) => i + 1))('seed %i: every replica reads, and all converge', (seed) => {
    const rnd = prng(seed);
    const origin = newWork('Roman', 'Un', 'Ouverture');
    addChapter(origin, 'Deux');
    addScene(origin, 'Deux', 'Suite');
    const start = toOutline(readWorkView(origin));
    const startSnapshot = toSnapshot(readWorkView(origin));
    const base = Y.encodeStateAsUpdate(origin);

    const replicas: Replica[] = Array.from({ length: REPLICAS }, () => {
      const doc = new Y.Doc();
      Y.applyUpdate(doc, base, REMOTE);
      return { doc, inbox: [], outlines: [start], snapshots: [startSnapshot] };
    });
    replicas.forEach((r, i) =>
      r.doc.on('update', (update: Uint8Array, from: unknown) => {
        if (from === REMOTE) return;
        replicas.forEach((other, j) => j !== i && other.inbox.push(update));
      }),
    );

    for (let step = 0; step < STEPS; step++) {
      const r = replicas[Math.floor(rnd() * REPLICAS)];
      const roll = rnd();
      if (roll < 0.65) {
        runOperation(r, rnd);
      } else if (roll < 0.75) {
        // A sync exchange: the difference between another replica and this one.
        const other = replicas[Math.floor(rnd() * REPLICAS)];
        if (other !== r) Y.applyUpdate(r.doc, Y.encodeStateAsUpdate(other.doc, Y.encodeStateVector(r.doc)), REMOTE);
      } else {
        // Deliver a random part of the inbox in a random order.
        const count = Math.floor(rnd() * (r.inbox.length + 1));
        for (let k = 0; k < count; k++) {
          const [update] = r.inbox.splice(Math.floor(rnd() * r.inbox.length), 1);
          Y.applyUpdate(r.doc, update, REMOTE);
        }
      }
      if (complete(r.doc)) checkInvariants(readWorkView(r.doc));
      expectSameAsFullRead(r.doc);
    }

    for (const r of replicas) {
      while (r.inbox.length) {
        const [update] = r.inbox.splice(Math.floor(rnd() * r.inbox.length), 1);
        Y.applyUpdate(r.doc, update, REMOTE);
      }
    }
    const prints = replicas.map((r) => {
      expect(complete(r.doc)).toBe(true);
      checkInvariants(readWorkView(r.doc));
      expectSameAsFullRead(r.doc);
      return fingerprint(r.doc);
    });
    expect(prints[1]).toBe(prints[0]);
    expect(prints[2]).toBe(prints[0]);
  });
});
