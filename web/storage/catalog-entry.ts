import { hasOnlyKeys, isPlainObject, isRecordId, isTime, isTitle, isWellFormed } from './checks';

/** The first chapter and scene titles of a work to create. */
export interface InitialTitles {
  readonly chapter: string;
  readonly scene: string;
}

/** The sync channel of a shared work. */
export interface ChannelRecord {
  readonly version: 1;
  readonly room: string;
  readonly key: string;
}

/** Work details as the model keeps them. */
export interface WorkDetails {
  readonly author?: string;
  readonly summary?: string;
  readonly language?: 'fr' | 'en';
}

/** The example works a catalog entry may hold. */
export const EXAMPLE_IDS = ['youth-31547-v1', 'sintel-draft4-v1'] as const;
export type ExampleId = (typeof EXAMPLE_IDS)[number];

/** A catalog entry ("book"). */
export interface CatalogEntry {
  readonly id: string;
  readonly title: string;
  readonly createdAt: number;
  readonly archived: boolean;
  readonly legacy: boolean;
  readonly ready: boolean;
  readonly initial: InitialTitles | null;
  /** base64url (no padding) of a Yjs state update that seeds the work's journal. */
  readonly bootstrap?: string;
  /** Hash of the archive being restored into this entry. */
  readonly recovery?: string;
  readonly channel?: ChannelRecord;
  readonly details?: WorkDetails;
  readonly example?: ExampleId;
  /** Added by `list` only: an erasure was confirmed and not finished. */
  readonly erasing?: true;
}

const ENTRY_KEYS = ['id', 'title', 'createdAt', 'archived', 'legacy', 'ready', 'initial', 'bootstrap', 'recovery', 'channel', 'details', 'example'];
export const BOOTSTRAP_MAX_BYTES = 33_554_432;

const INVALID = 'Invalid library entry.';

/** Canonical unpadded base64url: only the alphabet, no impossible length, zero padding bits. */
export function isBase64Url(value: string): boolean {
  if (!/^[A-Za-z0-9_-]*$/.test(value) || value.length % 4 === 1) return false;
  const tail = value.length % 4;
  if (tail === 0) return true;
  const last = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_'.indexOf(value[value.length - 1]);
  return (last & (tail === 2 ? 0x0f : 0x03)) === 0;
}

export function base64UrlLength(value: string): number {
  return Math.floor((value.length * 3) / 4);
}

function isKey32(value: unknown): boolean {
  return typeof value === 'string' && value.length === 43 && isBase64Url(value);
}

export function isChannel(value: unknown): value is ChannelRecord {
  return (
    isPlainObject(value) &&
    Object.keys(value).length === 3 &&
    value.version === 1 &&
    isKey32(value.room) &&
    isKey32(value.key)
  );
}

function isClean(value: string): boolean {
  // No NUL and no unpaired surrogate.
  return !value.includes('\u0000') && isWellFormed(value);
}

/** The model's rules for work details; fails with `MIRL_INVALID_WORK_DETAILS`. */
export function checkDetails(value: unknown): WorkDetails {
  const invalid = () => new Error('MIRL_INVALID_WORK_DETAILS');
  if (!isPlainObject(value) || !hasOnlyKeys(value, ['author', 'summary', 'language'])) throw invalid();
  const { author, summary, language } = value;
  if (author !== undefined && (typeof author !== 'string' || author.length > 160 || !isClean(author))) throw invalid();
  if (summary !== undefined && (typeof summary !== 'string' || summary.length > 2000 || !isClean(summary))) throw invalid();
  if (language !== undefined && language !== 'fr' && language !== 'en') throw invalid();
  return value as WorkDetails;
}

function isInitial(value: unknown): value is InitialTitles {
  return isPlainObject(value) && Object.keys(value).length === 2 && isTitle(value.chapter) && isTitle(value.scene);
}

/** Validates a stored or stored-to-be catalog entry against its key. */
export function checkCatalogEntry(value: unknown, key: string): CatalogEntry {
  if (!isPlainObject(value) || !hasOnlyKeys(value, ENTRY_KEYS)) throw new Error(INVALID);
  const e = value;
  if (
    !isRecordId(e.id) ||
    e.id !== key ||
    !isTitle(e.title) ||
    !isTime(e.createdAt) ||
    typeof e.archived !== 'boolean' ||
    typeof e.legacy !== 'boolean' ||
    typeof e.ready !== 'boolean' ||
    (e.initial !== null && !isInitial(e.initial))
  ) {
    throw new Error(INVALID);
  }
  if (
    e.bootstrap !== undefined &&
    (typeof e.bootstrap !== 'string' || e.bootstrap === '' || !isBase64Url(e.bootstrap) || base64UrlLength(e.bootstrap) > BOOTSTRAP_MAX_BYTES)
  ) {
    throw new Error(INVALID);
  }
  if (e.recovery !== undefined && (typeof e.recovery !== 'string' || !/^[0-9a-f]{64}$/.test(e.recovery))) throw new Error(INVALID);
  if (e.channel !== undefined && !isChannel(e.channel)) throw new Error(INVALID);
  if (e.details !== undefined) checkDetails(e.details);
  if (e.example !== undefined && !EXAMPLE_IDS.includes(e.example as ExampleId)) throw new Error('Invalid example provenance.');

  const hasBootstrap = e.bootstrap !== undefined;
  const hasRecovery = e.recovery !== undefined;
  if (hasRecovery && (e.legacy || hasBootstrap || (e.channel !== undefined && !e.ready))) throw new Error('Invalid recovered creation.');
  if (hasBootstrap && e.legacy) throw new Error('Invalid imported or paired creation.');
  const creationConsistent = e.ready
    ? e.initial === null && !hasBootstrap
    : hasBootstrap || hasRecovery
      ? e.initial === null
      : e.initial !== null;
  if (!creationConsistent) throw new Error(INVALID);
  return e as unknown as CatalogEntry;
}
