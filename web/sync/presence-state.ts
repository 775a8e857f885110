/** The presence state of one client as it travels: its strict reading, its names and colours. */
import { hasOnlyKeys, isPlainObject } from '../base';
import { syncFail, SyncError } from './errors';
import { SyncLimit } from './limits';

/** The colours a receiver gives the others, by client id modulo their number. */
export const PRESENCE_PALETTE = ['#2c6382', '#7c4e98', '#917021', '#257a67', '#a34c57'] as const;

/** Limits of presence names and of the clients one device keeps. */
export const PresenceLimit = {
  /** Characters of a chosen name, after trimming. */
  chosenName: 48,
  /** Characters of a received name (a chosen one and its 11-character suffix). */
  receivedName: 60,
  /** Clients known at once, the local one included. */
  clients: 65,
  /** How old a received message may be, and how far ahead of the local clock. */
  maxAgeMs: 30_000,
  maxAheadMs: 5000,
  /** Delay of an announcement after a local change while sharing. */
  announceDelayMs: 200,
  /** Characters of a root type name in a relative position. */
  typeName: 160,
} as const;

const MAX_CLIENT = 0xffff_ffff;
// U+0000 to U+001F and U+007F.
const CONTROL = /[\u0000-\u001f\u007f]/;
const SUFFIX = / · [0-9a-f]{8}$/;

/** The 8 lower-case hexadecimal digits of a client id. */
export function clientHex(client: number): string {
  return client.toString(16).padStart(8, '0');
}

/** The colour of a client in this device's palette, and its light form (alpha 0x33). */
export function presenceColours(client: number): { color: string; colorLight: string } {
  const color = PRESENCE_PALETTE[client % PRESENCE_PALETTE.length];
  return { color, colorLight: `${color}33` };
}

/**
 * The name a client shows: the chosen name trimmed, " · " and its id; refuses a blank name, one
 * above 48 characters or one with a control character (`MIRL_INVALID_PRESENCE_NAME`).
 */
export function presenceName(chosen: unknown, client: number): string {
  if (typeof chosen !== 'string') syncFail(SyncError.invalidPresenceName);
  const name = chosen.trim();
  if (name === '' || name.length > PresenceLimit.chosenName || CONTROL.test(name)) syncFail(SyncError.invalidPresenceName);
  return `${name} · ${clientHex(client)}`;
}

/** A shown name without the " · " and 8-digit suffix it travels with. */
export function displayedName(name: string): string {
  return name.replace(SUFFIX, '');
}

/** One entry of a presence update, as read. */
export interface PresenceEntry {
  readonly client: number;
  readonly clock: number;
  /** The state, or null when the client withdraws. */
  readonly state: PresenceState | null;
}

/** A received state that passed every check. */
export interface PresenceState {
  readonly user: { readonly name: string };
  readonly cursor: { readonly anchor: unknown; readonly head: unknown } | null;
}

function isClient(value: unknown): value is number {
  return Number.isInteger(value) && (value as number) >= 0 && (value as number) <= MAX_CLIENT;
}

function isClock(value: unknown): boolean {
  return Number.isSafeInteger(value) && (value as number) >= 0;
}

function isId(value: unknown): boolean {
  return isPlainObject(value) && hasOnlyKeys(value, ['client', 'clock']) && isClient(value.client) && isClock(value.clock);
}

const absent = (value: unknown) => value === undefined || value === null;

/** Whether `value` is a Yjs relative position in its JSON form, as the editor binding writes it. */
export function isRelativePosition(value: unknown): boolean {
  if (!isPlainObject(value) || !hasOnlyKeys(value, ['type', 'tname', 'item', 'assoc'])) return false;
  const { type, tname, item, assoc } = value;
  if (!absent(type) && !isId(type)) return false;
  if (!absent(item) && !isId(item)) return false;
  if (!absent(tname) && !(typeof tname === 'string' && tname.length <= PresenceLimit.typeName)) return false;
  if (absent(type) && absent(tname)) return false;
  return assoc === undefined || assoc === 0 || assoc === -1;
}

function isReceivedName(name: unknown): name is string {
  return typeof name === 'string' && name.trim() !== '' && name.length <= PresenceLimit.receivedName && !CONTROL.test(name);
}

/** A state's JSON value checked member by member; null when it breaks a rule. */
function checkState(value: unknown): PresenceState | null | undefined {
  if (value === null) return null;
  if (!isPlainObject(value) || !hasOnlyKeys(value, ['user', 'cursor'])) return undefined;
  const { user, cursor } = value;
  if (!isPlainObject(user) || !isReceivedName(user.name)) return undefined;
  if (absent(cursor)) return { user: { name: user.name }, cursor: null };
  if (!isPlainObject(cursor) || !hasOnlyKeys(cursor, ['anchor', 'head'])) return undefined;
  if (!isRelativePosition(cursor.anchor) || !isRelativePosition(cursor.head)) return undefined;
  return { user: { name: user.name }, cursor: { anchor: cursor.anchor, head: cursor.head } };
}

/** Reads an unsigned variable-length integer in its shortest form; undefined when broken. */
function readVarUint(bytes: Uint8Array, at: { pos: number }): number | undefined {
  let value = 0;
  let scale = 1;
  for (let n = 0; n < 8; n++) {
    if (at.pos >= bytes.length) return undefined;
    const byte = bytes[at.pos++];
    value += (byte & 0x7f) * scale;
    if (byte < 0x80) {
      // A last group of zero after the first is a longer form of a shorter number.
      if (n > 0 && byte === 0) return undefined;
      return value <= Number.MAX_SAFE_INTEGER ? value : undefined;
    }
    scale *= 128;
  }
  return undefined;
}

const strictUtf8 = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true });

/**
 * Reads a presence update strictly: exactly one entry (client id, clock, state JSON) and nothing
 * after it, at most 1024 bytes, the state null or one that passes every check. Answers null for
 * anything else; never throws.
 */
export function readPresenceUpdate(bytes: Uint8Array): PresenceEntry | null {
  if (bytes.length > SyncLimit.presence) return null;
  const at = { pos: 0 };
  if (readVarUint(bytes, at) !== 1) return null;
  const client = readVarUint(bytes, at);
  const clock = readVarUint(bytes, at);
  const length = readVarUint(bytes, at);
  if (!isClient(client) || clock === undefined || length === undefined || at.pos + length !== bytes.length) return null;
  let value: unknown;
  try {
    value = JSON.parse(strictUtf8.decode(bytes.subarray(at.pos)));
  } catch {
    return null;
  }
  const state = checkState(value);
  return state === undefined ? null : { client, clock, state };
}

function writeVarUint(out: number[], value: number): void {
  let rest = value;
  while (rest >= 0x80) {
    out.push((rest % 0x80) | 0x80);
    rest = Math.floor(rest / 0x80);
  }
  out.push(rest);
}

/** The awareness update of exactly one entry, in the encoding the awareness reads. */
export function encodePresenceEntry(client: number, clock: number, state: object | null): Uint8Array {
  const json = new TextEncoder().encode(JSON.stringify(state));
  const out: number[] = [];
  writeVarUint(out, 1);
  writeVarUint(out, client);
  writeVarUint(out, clock);
  writeVarUint(out, json.length);
  const head = Uint8Array.from(out);
  const bytes = new Uint8Array(head.length + json.length);
  bytes.set(head);
  bytes.set(json, head.length);
  return bytes;
}
