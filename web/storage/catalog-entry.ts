import { base64UrlLength, hasOnlyKeys, isBase64Url, isHex64, isPlainObject, isRecordId, isTime } from '../base';
import { checkDetails, isValidTitle, type WorkDetails } from '../model';
import { StorageMessage } from './errors';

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

/** The example works a catalog entry may hold. */
export const EXAMPLE_IDS = ['youth-31547-v1', 'sintel-draft4-v1'] as const;
/** One of the example works. */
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
/** Largest bootstrap update an entry may carry, in bytes. */
export const BOOTSTRAP_MAX_BYTES = 33_554_432;

const INVALID = StorageMessage.invalidEntry;

function isKey32(value: unknown): boolean {
  return typeof value === 'string' && value.length === 43 && isBase64Url(value);
}

/** A sync channel record: version 1, a 32-byte room and a 32-byte key in canonical base64url. */
export function isChannel(value: unknown): value is ChannelRecord {
  return (
    isPlainObject(value) &&
    Object.keys(value).length === 3 &&
    value.version === 1 &&
    isKey32(value.room) &&
    isKey32(value.key)
  );
}

function isInitial(value: unknown): value is InitialTitles {
  return isPlainObject(value) && Object.keys(value).length === 2 && isValidTitle(value.chapter) && isValidTitle(value.scene);
}

/** Validates a stored or stored-to-be catalog entry against its key. */
export function checkCatalogEntry(value: unknown, key: string): CatalogEntry {
  if (!isPlainObject(value) || !hasOnlyKeys(value, ENTRY_KEYS)) throw new Error(INVALID);
  const e = value;
  if (
    !isRecordId(e.id) ||
    e.id !== key ||
    !isValidTitle(e.title) ||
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
  if (e.recovery !== undefined && !isHex64(e.recovery)) throw new Error(INVALID);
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
