import * as Y from 'yjs';
import { ErrorCode, fail } from './errors';
import { Limit, Origin, ReferenceKey, referencesMap } from './layout';
import { REFERENCE_KINDS } from './read';
import { newUuid } from '../base';
import { isValidTitle } from './text';
import type { ReferenceKind } from './types';

function trimmedCardTitle(title: string): string {
  const t = typeof title === 'string' ? title.trim() : '';
  if (!isValidTitle(t)) fail(ErrorCode.invalidReference);
  return t;
}

function existingCard(doc: Y.Doc, id: string): Y.Map<unknown> {
  const card = referencesMap(doc).get(id);
  if (card === undefined) fail(ErrorCode.referenceNotFound);
  if (!(card instanceof Y.Map)) fail(ErrorCode.invalidReference);
  return card;
}

/**
 * Creates a card of `kind` with the trimmed title, an empty text and
 * `archived` false; a work holds at most 500 cards. Origin "reference".
 * Returns the card id.
 */
export function createReference(doc: Y.Doc, kind: ReferenceKind, title: string): string {
  if (!REFERENCE_KINDS.includes(kind)) fail(ErrorCode.invalidReference);
  const t = trimmedCardTitle(title);
  const cards = referencesMap(doc);
  if (cards.size >= Limit.references) fail(ErrorCode.invalidReference);
  const id = newUuid();
  doc.transact(() => {
    const card = new Y.Map<unknown>();
    cards.set(id, card);
    card.set(ReferenceKey.kind, kind);
    card.set(ReferenceKey.title, t);
    card.set(ReferenceKey.text, new Y.Text());
    card.set(ReferenceKey.archived, false);
  }, Origin.reference);
  return id;
}

/** Renames a card with the trimmed title. Origin "reference". */
export function renameReference(doc: Y.Doc, id: string, title: string): void {
  const t = trimmedCardTitle(title);
  const card = existingCard(doc, id);
  if (card.get(ReferenceKey.title) !== t) doc.transact(() => card.set(ReferenceKey.title, t), Origin.reference);
}

/** Archives a card or brings it back. Origin "reference". */
export function setReferenceArchived(doc: Y.Doc, id: string, archived: boolean): void {
  if (typeof archived !== 'boolean') fail(ErrorCode.invalidReference);
  const card = existingCard(doc, id);
  if (card.get(ReferenceKey.archived) !== archived) {
    doc.transact(() => card.set(ReferenceKey.archived, archived), Origin.reference);
  }
}
