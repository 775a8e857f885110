import { decodeBase64Url, encodeBase64Url } from './base64url';
import { syncFail, SyncError } from './errors';

/** The shared secret of one shared work: its relay room and its AES-256-GCM key. */
export interface Channel {
  readonly version: 1;
  /** Base64url of 32 random bytes; names the relay room and enters the associated data. */
  readonly room: string;
  /** Base64url of 32 random bytes; the key sealing every frame of the room, both ways. */
  readonly key: string;
}

const FIELD = /^[A-Za-z0-9_-]{43}$/;
const SECRET_BYTES = 32;

function secretField(value: unknown): string {
  if (typeof value !== 'string' || !FIELD.test(value)) syncFail(SyncError.invalidChannel);
  let bytes: Uint8Array;
  try {
    bytes = decodeBase64Url(value, SECRET_BYTES);
  } catch {
    syncFail(SyncError.invalidChannel);
  }
  if (bytes.length !== SECRET_BYTES) syncFail(SyncError.invalidChannel);
  return value;
}

/**
 * Accepts a channel record only in its one valid form and answers a fresh record of exactly
 * `version`, `room` and `key`; anything else is `MIRL_INVALID_CHANNEL`.
 */
export function validateChannel(record: unknown): Channel {
  if (typeof record !== 'object' || record === null || Array.isArray(record)) syncFail(SyncError.invalidChannel);
  const value = record as Record<string, unknown>;
  // Own members only: an inherited `version` must not make a record valid.
  const own = (name: string): unknown => (Object.hasOwn(value, name) ? value[name] : undefined);
  if (own('version') !== 1) syncFail(SyncError.invalidChannel);
  return { version: 1, room: secretField(own('room')), key: secretField(own('key')) };
}

/** A new channel, room and key each from 32 bytes of the secure random source. */
export function createChannel(): Channel {
  const draw = () => encodeBase64Url(crypto.getRandomValues(new Uint8Array(SECRET_BYTES)));
  return { version: 1, room: draw(), key: draw() };
}
