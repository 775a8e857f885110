import * as Y from 'yjs';
import { ErrorCode, fail } from './errors';
import { ReferenceKey, referencesMap, SceneKey } from './layout';
import { checkOutline, toOutline, writeOutline } from './outline';
import { readWorkState, REFERENCE_KINDS } from './read';
import { isObject, isValidTitle } from './text';
import type { ReferenceKind, Snapshot, SnapshotReference, WorkView } from './types';
import { replaceText, setIfChanged } from './write';

/** The snapshot of a work view: its outline, every scene's text, and the cards when there are any. */
export function toSnapshot(view: WorkView): Snapshot {
  const outline = toOutline(view);
  const snapshot: Snapshot = {
    ...outline,
    scenes: view.scenes.map((s, i) => ({ ...outline.scenes[i], text: s.text.toString() })),
  };
  if (view.references.length > 0) {
    snapshot.references = view.references.map((r) => ({
      id: r.id,
      kind: r.kind,
      title: r.title,
      text: r.text.toString(),
      archived: r.archived,
    }));
  }
  return snapshot;
}

function checkReferences(doc: Y.Doc, value: unknown): SnapshotReference[] {
  if (value === undefined) return [];
  const bad: () => never = () => fail(ErrorCode.invalidReference);
  if (!Array.isArray(value)) bad();
  const cards = referencesMap(doc);
  const ids = new Set<string>();
  return (value as unknown[]).map((r) => {
    if (
      !isObject(r) ||
      typeof r.id !== 'string' ||
      ids.has(r.id) ||
      !(cards.get(r.id) instanceof Y.Map) ||
      !REFERENCE_KINDS.includes(r.kind as ReferenceKind) ||
      !isValidTitle(r.title) ||
      typeof r.text !== 'string' ||
      typeof r.archived !== 'boolean'
    ) {
      bad();
    }
    const card = r as unknown as SnapshotReference;
    ids.add(card.id);
    return { id: card.id, kind: card.kind, title: card.title, text: card.text, archived: card.archived };
  });
}

/**
 * Restores a whole work from a snapshot: the outline restore, then every
 * card and scene text of the snapshot; cards absent from it are archived.
 * One transaction with the null origin.
 */
export function applySnapshot(doc: Y.Doc, snapshot: Snapshot): void {
  const state = readWorkState(doc);
  const s: unknown = snapshot;
  const references = checkReferences(doc, isObject(s) ? s.references : undefined);
  const scenes = isObject(s) ? s.scenes : undefined;
  if (!Array.isArray(scenes)) fail(ErrorCode.invalidSnapshot);
  const texts = (scenes as unknown[]).map((scene) => {
    if (!isObject(scene) || typeof scene.id !== 'string' || !state.scenes.has(scene.id) || typeof scene.text !== 'string') {
      fail(ErrorCode.invalidSnapshot);
    }
    return { id: scene.id as string, text: scene.text as string };
  });
  const outline = checkOutline(state, snapshot);
  const cards = referencesMap(doc);
  doc.transact(() => {
    writeOutline(state, outline);
    const kept = new Set<string>();
    for (const r of references) {
      kept.add(r.id);
      const card = cards.get(r.id) as Y.Map<unknown>;
      setIfChanged(card, ReferenceKey.kind, r.kind);
      setIfChanged(card, ReferenceKey.title, r.title);
      setIfChanged(card, ReferenceKey.archived, r.archived);
      const text = card.get(ReferenceKey.text);
      if (text instanceof Y.Text) replaceText(text, r.text);
      else card.set(ReferenceKey.text, new Y.Text(r.text));
    }
    for (const [id, card] of cards.entries()) {
      if (!kept.has(id) && card instanceof Y.Map) setIfChanged(card, ReferenceKey.archived, true);
    }
    for (const { id, text } of texts) {
      replaceText(state.scenes.get(id)!.map.get(SceneKey.text) as Y.Text, text);
    }
  }, null);
}
