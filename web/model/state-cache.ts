import * as Y from 'yjs';
import { fail } from './errors';
import { referencesMap } from './layout';
import { appendedEntries } from './list-appends';
import {
  assembleView,
  bySceneOrder,
  readReferences,
  readSceneRecord,
  readWorkPart,
  readWorkStateFully,
  sceneChapterTitle,
  sceneViewOf,
  stateOf,
  type SceneEntry,
  type SceneRecord,
  type WorkPart,
  type WorkState,
} from './read-steps';
import type { SceneView } from './types';

// A work at its limits holds 10000 scenes: reading every scene map for each
// structure operation costs far more than the operation. Each document keeps
// its last state and the transactions since then say what to read again:
// typing only changes texts (the state stays), an operation on a few scenes
// re-reads those scenes, and anything the reading does not recognise falls
// back to a full read. Reading never changes with the cache: every state it
// gives is the one a full read of the same document gives.

interface Cache {
  state: WorkState | null;
  part: WorkPart | null;
  /** The scene maps of `scenes` in array order, and their views, for the state. */
  maps: Y.Map<unknown>[];
  viewsByIndex: SceneView[];
  /** The index of each map of `maps`. */
  indexes: Map<Y.Map<unknown>, number>;
  /** Each scene map's fields, as long as the map has not changed since they were read. */
  records: WeakMap<Y.Map<unknown>, SceneRecord>;
  /** What changed since `state` was made. */
  full: boolean;
  cards: boolean;
  sceneList: boolean;
  /** With `sceneList`: the entries appended to `scenes`, when nothing else changed in it; else null. */
  appended: unknown[] | null;
  dirty: Set<Y.Map<unknown>>;
}

const kept = new WeakMap<Y.Doc, Cache>();

function clearChanges(cache: Cache): void {
  cache.full = false;
  cache.cards = false;
  cache.sceneList = false;
  cache.appended = null;
  cache.dirty = new Set();
}

function noteTransaction(doc: Y.Doc, cache: Cache, tr: Y.Transaction): void {
  const sceneArray = cache.part?.sceneArray;
  const cards = referencesMap(doc);
  for (const type of tr.changed.keys()) {
    // Texts are read live through the view: their edits change no state.
    if (type instanceof Y.Text) continue;
    if (type instanceof Y.Map) cache.records.delete(type);
    const parent = type._item?.parent;
    if (sceneArray !== undefined && type === sceneArray) noteSceneList(cache, tr, sceneArray);
    else if (sceneArray !== undefined && type instanceof Y.Map && parent === sceneArray) cache.dirty.add(type);
    else if (type === cards || parent === cards) cache.cards = true;
    else cache.full = true;
  }
}

function noteSceneList(cache: Cache, tr: Y.Transaction, sceneArray: Y.Array<unknown>): void {
  const known = !cache.sceneList || cache.appended !== null;
  const more = known ? appendedEntries(tr, sceneArray) : null;
  cache.appended = more === null ? null : cache.sceneList ? [...(cache.appended as unknown[]), ...more] : more;
  cache.sceneList = true;
}

function cacheOf(doc: Y.Doc): Cache {
  let cache = kept.get(doc);
  if (cache) return cache;
  const made: Cache = {
    state: null,
    part: null,
    maps: [],
    viewsByIndex: [],
    indexes: new Map(),
    records: new WeakMap(),
    full: true,
    cards: true,
    sceneList: true,
    appended: null,
    dirty: new Set(),
  };
  // Before observers run, so that an observer reading the work sees the change.
  doc.on('beforeObserverCalls', (tr: Y.Transaction) => noteTransaction(doc, made, tr));
  kept.set(doc, made);
  return made;
}

function forget(cache: Cache): void {
  cache.state = null;
  cache.part = null;
  cache.maps = [];
  cache.viewsByIndex = [];
  cache.indexes = new Map();
  cache.records = new WeakMap();
  cache.full = true;
}

/** Reads every scene, reusing the fields of scene maps that have not changed. */
function walkScenes(cache: Cache, part: WorkPart): SceneRead {
  const scenes = new Map<string, SceneEntry>();
  const sceneChapters = new Map<string, number>();
  const maps: Y.Map<unknown>[] = [];
  const viewsByIndex: SceneView[] = [];
  const indexes = new Map<Y.Map<unknown>, number>();
  let sceneIdsUnique = true;
  const items = part.sceneArray.toArray();
  for (let i = 0; i < items.length; i++) {
    const item = items[i];
    let record = item instanceof Y.Map ? cache.records.get(item) : undefined;
    if (!record) {
      record = readSceneRecord(item);
      if (record.error !== undefined) fail(record.error);
      cache.records.set(record.map as Y.Map<unknown>, record);
    }
    const map = record.map as Y.Map<unknown>;
    const view = sceneViewOf(record, i, part);
    indexes.set(map, maps.length);
    maps.push(map);
    viewsByIndex.push(view);
    sceneChapters.set(record.chapter, (sceneChapters.get(record.chapter) ?? 0) + 1);
    if (scenes.has(record.id)) sceneIdsUnique = false;
    else scenes.set(record.id, { view, map });
  }
  const sorted = [...viewsByIndex].sort(bySceneOrder);
  return { scenes, sceneChapters, sceneIdsUnique, maps, viewsByIndex, indexes, sorted };
}

interface SceneRead {
  scenes: Map<string, SceneEntry>;
  sceneChapters: Map<string, number>;
  sceneIdsUnique: boolean;
  maps: Y.Map<unknown>[];
  viewsByIndex: SceneView[];
  /** The index of each map of `maps`. */
  indexes: Map<Y.Map<unknown>, number>;
  sorted: SceneView[];
}

function countChapter(counts: Map<string, number>, chapter: string, step: number): void {
  const n = (counts.get(chapter) ?? 0) + step;
  if (n === 0) counts.delete(chapter);
  else counts.set(chapter, n);
}

/**
 * Brings the previous scene read up to date without reading every scene:
 * scenes appended to `scenes`, changed scene maps, and chapter titles that
 * changed with the work map. Null when only a full walk gives what a full
 * read gives (entries removed or reordered, repeated or changed ids, an
 * unreadable new scene).
 */
function patchScenes(cache: Cache, prev: WorkState, before: WorkPart, part: WorkPart): SceneRead | null {
  const partChanged = part !== before;
  if (!prev.sceneIdsUnique) return null;
  const { maps, indexes } = cache;
  const tail = cache.sceneList ? newEntries(cache, part.sceneArray) : [];
  if (tail === null) return null;
  // Changed scenes in array order: the first unreadable one is the one a full read names.
  const changed: number[] = [];
  for (const map of cache.dirty) {
    const i = indexes.get(map);
    if (i === undefined) return null;
    changed.push(i);
  }
  changed.sort((a, b) => a - b);
  const viewsByIndex = cache.viewsByIndex;
  const reread = new Set(changed);
  const records = new Map<number, SceneRecord>();
  for (const i of changed) {
    const record = readSceneRecord(maps[i]);
    if (record.error !== undefined) fail(record.error);
    if (record.id !== viewsByIndex[i].id) return null;
    records.set(i, record);
  }
  const retitled = partChanged ? retitledChapters(prev, before, part) : EMPTY;
  if (retitled === null || retitled.size > 0) {
    for (let i = 0; i < viewsByIndex.length; i++) {
      const view = viewsByIndex[i];
      if (reread.has(i) || (retitled !== null && !retitled.has(view.chapter))) continue;
      if (sceneChapterTitle(part, view.chapter) === view.chapterTitle) continue;
      const record = cache.records.get(maps[i]) ?? readSceneRecord(maps[i]);
      if (record.error !== undefined) return null;
      records.set(i, record);
    }
  }
  const added: SceneRecord[] = [];
  for (const entry of tail) {
    const record = readSceneRecord(entry);
    if (record.error !== undefined || prev.scenes.has(record.id)) return null;
    added.push(record);
  }
  if (records.size === 0 && added.length === 0) {
    const { scenes, sceneChapters } = prev;
    return { scenes: scenes as Map<string, SceneEntry>, sceneChapters: sceneChapters as Map<string, number>, sceneIdsUnique: true, maps, viewsByIndex, indexes, sorted: prev.view.scenes };
  }
  // From here on nothing falls back to a full walk: the kept arrays and the
  // indexes are updated in place rather than copied (a copy of 10000 entries
  // costs more than the operation), since a state is only current until its
  // document changes. Only the sorted scenes are copied: the previous view
  // keeps its own.
  const scenes = prev.scenes as Map<string, SceneEntry>;
  const sceneChapters = prev.sceneChapters as Map<string, number>;
  const sorted = [...prev.view.scenes];
  const placeEach = records.size + added.length <= PLACED_ONE_BY_ONE;
  const replaced = new Map<SceneView, SceneView>();
  for (const [i, record] of records) {
    const old = viewsByIndex[i];
    const view = sceneViewOf(record, i, part);
    cache.records.set(maps[i], record);
    countChapter(sceneChapters, old.chapter, -1);
    countChapter(sceneChapters, view.chapter, 1);
    scenes.set(view.id, { view, map: maps[i] });
    viewsByIndex[i] = view;
    if (placeEach) replaceSorted(sorted, old, view);
    else replaced.set(old, view);
  }
  if (replaced.size > 0) for (let i = 0; i < sorted.length; i++) sorted[i] = replaced.get(sorted[i]) ?? sorted[i];
  let sceneIdsUnique = true;
  for (const record of added) {
    const map = record.map as Y.Map<unknown>;
    const view = sceneViewOf(record, maps.length, part);
    cache.records.set(map, record);
    countChapter(sceneChapters, view.chapter, 1);
    if (scenes.has(view.id)) sceneIdsUnique = false;
    else scenes.set(view.id, { view, map });
    indexes.set(map, maps.length);
    maps.push(map);
    viewsByIndex.push(view);
    if (placeEach) sorted.splice(sortedAfter(sorted, view), 0, view);
    else sorted.push(view);
  }
  // Nearly in order already: the sort only places the many changed scenes.
  if (!placeEach) sorted.sort(bySceneOrder);
  return { scenes, sceneChapters, sceneIdsUnique, maps, viewsByIndex, indexes, sorted };
}

/**
 * The entries of `scenes` after the kept maps, when the kept maps are still
 * its first entries; null when they are not. The transactions usually say
 * what was appended, which spares listing all 10000 entries.
 */
function newEntries(cache: Cache, sceneArray: Y.Array<unknown>): readonly unknown[] | null {
  const { maps, appended } = cache;
  // The length is kept by the list itself: a cheap check of what the transactions said.
  if (appended !== null && sceneArray.length === maps.length + appended.length) return appended;
  const items = sceneArray.toArray();
  if (items.length < maps.length) return null;
  for (let i = 0; i < maps.length; i++) if (items[i] !== maps[i]) return null;
  return items.slice(maps.length);
}

const EMPTY: ReadonlySet<string> = new Set();

/**
 * The chapters whose scenes show another chapter title under `part` than
 * under `before`, the part every kept view was made with (a chapter renamed,
 * or another one whose title it shared). Null when a chapter named by scenes
 * is not listed: its title comes from the work map as it is now, so only the
 * views say what they showed.
 */
function retitledChapters(prev: WorkState, before: WorkPart, part: WorkPart): ReadonlySet<string> | null {
  const retitled = new Set<string>();
  for (const chapter of prev.sceneChapters.keys()) {
    const shown = before.labels.get(chapter);
    if (shown === undefined) return null;
    if (sceneChapterTitle(part, chapter) !== shown) retitled.add(chapter);
  }
  return retitled;
}

// Up to this many changed scenes are placed one by one in the sorted scenes,
// each by a binary search; more are placed by one sort of the whole list.
const PLACED_ONE_BY_ONE = 64;

/** The index after every scene of `sorted` that sorts before or with `view`. */
function sortedAfter(sorted: readonly SceneView[], view: SceneView): number {
  let low = 0;
  let high = sorted.length;
  while (low < high) {
    const mid = (low + high) >>> 1;
    if (bySceneOrder(sorted[mid], view) <= 0) low = mid + 1;
    else high = mid;
  }
  return low;
}

/** Puts `view` in the place of `old` in `sorted`, moving it where its order says. */
function replaceSorted(sorted: SceneView[], old: SceneView, view: SceneView): void {
  // Ids are unique here, so `old` is the one scene that sorts with itself.
  let at = sortedAfter(sorted, old) - 1;
  if (sorted[at] !== old) at = sorted.indexOf(old);
  if (bySceneOrder(old, view) === 0) {
    sorted[at] = view;
    return;
  }
  sorted.splice(at, 1);
  sorted.splice(sortedAfter(sorted, view), 0, view);
}

function rebuild(doc: Y.Doc, cache: Cache): WorkState {
  const prev = cache.state;
  const before = cache.part;
  const part = prev === null || before === null || cache.full ? readWorkPart(doc) : before;
  const whole = prev === null || before === null || part.sceneArray !== before.sceneArray;
  const references = whole || cache.full || cache.cards ? readReferences(doc) : (prev as WorkState).view.references;
  const read =
    (whole ? null : patchScenes(cache, prev as WorkState, before as WorkPart, part)) ?? walkScenes(cache, part);
  cache.part = part;
  cache.maps = read.maps;
  cache.viewsByIndex = read.viewsByIndex;
  cache.indexes = read.indexes;
  const view = assembleView(part, references, read.sorted);
  return stateOf(doc, part, view, read.scenes, read.sceneChapters, read.sceneIdsUnique);
}

/**
 * Reads a document once, for the view and for the operations' checks: the
 * same state as a full read, kept in step with the document's transactions so
 * that only what changed since the last read is read again. Internal to the model.
 */
export function readWorkState(doc: Y.Doc): WorkState {
  // Inside a transaction its changes are not known yet.
  if (doc._transaction !== null) return readWorkStateFully(doc);
  const cache = cacheOf(doc);
  const unchanged = !cache.full && !cache.cards && !cache.sceneList && cache.dirty.size === 0;
  if (cache.state !== null && unchanged) return cache.state;
  try {
    cache.state = rebuild(doc, cache);
    clearChanges(cache);
    return cache.state;
  } catch (error) {
    forget(cache);
    throw error;
  }
}
