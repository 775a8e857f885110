import { hasOnlyKeys, isPlainObject, isRecordId } from '../base';
import { isBrowserFolder } from './browser';
import { isNativeFolder } from './native';
import type { CopyFolder } from './types';

/** Where one work's automatic copies go, and what the last one was. */
export interface Destination {
  readonly directory: CopyFolder;
  /** The work recovery code that seals every copy. */
  readonly code: string;
  /** Drawn when the folder is chosen; names the browser's copy files. */
  readonly token: string;
  /** The slot of the last copy written (0 before the first). */
  readonly slot: 0 | 1;
  /** Time of the last successful copy; null until the first. */
  readonly savedAt: number | null;
}

/** The sealed part of a destination, as its JSON is written. */
export interface DestinationSecret {
  readonly code: string;
  readonly token: string;
  readonly slot: 0 | 1;
  readonly savedAt: number | null;
}

/** A stored destination record that cannot be taken as one. */
export const DESTINATION_INVALID = 'MIRL_COPY_DESTINATION_INVALID';

const CODE = /^MIRLR1\.[A-Za-z0-9_-]{43}$/;
const SECRET_KEYS = ['code', 'token', 'slot', 'savedAt'] as const;

function invalid(): never {
  throw new Error(DESTINATION_INVALID);
}

/** A folder a destination may name: a browser folder, or a native grant descriptor. */
export function isDestinationFolder(value: unknown): value is CopyFolder {
  return isBrowserFolder(value) || isNativeFolder(value);
}

/**
 * Reads the decrypted JSON of a destination record strictly: exactly its four members, each of
 * its form. Anything else fails with `MIRL_COPY_DESTINATION_INVALID`.
 */
export function checkDestinationSecret(value: unknown): DestinationSecret {
  if (!isPlainObject(value) || !hasOnlyKeys(value, SECRET_KEYS) || Object.keys(value).length !== SECRET_KEYS.length) invalid();
  const { code, token, slot, savedAt } = value;
  if (typeof code !== 'string' || !CODE.test(code)) invalid();
  if (!isRecordId(token)) invalid();
  if (slot !== 0 && slot !== 1) invalid();
  if (savedAt !== null && !(Number.isSafeInteger(savedAt) && (savedAt as number) >= 0)) invalid();
  return { code, token, slot, savedAt: savedAt as number | null };
}

/** A destination from its stored folder and its decrypted members. */
export function checkDestination(directory: unknown, secret: unknown): Destination {
  if (!isDestinationFolder(directory)) invalid();
  const checked = checkDestinationSecret(secret);
  const folder: CopyFolder = isNativeFolder(directory) ? { kind: 'native-directory', id: directory.id, name: directory.name } : directory;
  return { directory: folder, ...checked };
}

/** The members of a destination that are sealed, in the order they are written. */
export function destinationSecret(destination: Destination): DestinationSecret {
  return { code: destination.code, token: destination.token, slot: destination.slot, savedAt: destination.savedAt };
}

/** The slot the next copy goes to: A first, then the other one than last time. */
export function nextSlot(destination: Destination): 0 | 1 {
  return destination.savedAt === null ? 0 : destination.slot === 0 ? 1 : 0;
}
