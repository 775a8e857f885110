/** Catalog entries as the Library makes and keeps them. */
import { newUuid, type WorkDetails } from '../model';
import type { CatalogEntry, ExampleId, InitialTitles } from '../storage';

/** How a new entry's work will be created, and what it carries besides. */
export type NewEntryFields =
  | { readonly title: string; readonly initial: InitialTitles }
  | { readonly title: string; readonly bootstrap: string; readonly details?: WorkDetails; readonly example?: ExampleId }
  | {
      readonly title: string;
      /** The hash of the archive whose restore fills the journal. */
      readonly recovery: string;
      readonly details?: WorkDetails;
      /** A work from a library copy keeps its creation date and archived flag. */
      readonly createdAt?: number;
      readonly archived?: boolean;
    };

type Writable<T> = { -readonly [K in keyof T]: T[K] };

/** A new entry, not ready yet: created from first titles, from a bootstrap update or by restoring an archive. */
export function newEntry(fields: NewEntryFields, now = Date.now()): CatalogEntry {
  const entry: Writable<CatalogEntry> = {
    id: newUuid(),
    title: fields.title,
    createdAt: now,
    archived: false,
    legacy: false,
    ready: false,
    initial: 'initial' in fields ? fields.initial : null,
  };
  if ('bootstrap' in fields) {
    entry.bootstrap = fields.bootstrap;
    if (fields.example !== undefined) entry.example = fields.example;
    if (fields.details) entry.details = fields.details;
  }
  if ('recovery' in fields) {
    entry.recovery = fields.recovery;
    if (fields.details) entry.details = fields.details;
    if (fields.createdAt !== undefined) entry.createdAt = fields.createdAt;
    if (fields.archived !== undefined) entry.archived = fields.archived;
  }
  return entry;
}

/** The entry as stored: `erasing` is computed by listing, never written. */
export function withoutErasing(entry: CatalogEntry): CatalogEntry {
  if (entry.erasing === undefined) return entry;
  const { erasing: _erasing, ...rest } = entry;
  return rest;
}

/** The entry once its work exists: ready, without the way it was created. */
export function readyEntry(entry: CatalogEntry): CatalogEntry {
  const { bootstrap: _bootstrap, ...rest } = withoutErasing(entry);
  return { ...rest, ready: true, initial: null };
}

/** Catalog order: creation time, then id. */
export function byCatalogOrder(a: CatalogEntry, b: CatalogEntry): number {
  return a.createdAt - b.createdAt || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);
}
