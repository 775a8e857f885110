import { decodeBase64Url } from './base64url';
import { syncFail, SyncError } from './errors';
import { SyncLimit } from './limits';

/** Announces the sender's state: its state vector and digest; the others answer with what it lacks. */
export interface HelloMessage {
  readonly type: 'hello';
  readonly sender: string;
  readonly request: string;
  /** Base64url Yjs state vector (version 1). */
  readonly vector: string;
  /** Base64url SHA-256 of the sender's document snapshot. */
  readonly digest: string;
  /** "pairing" from a joining device that holds nothing yet. */
  readonly purpose?: 'pairing';
}

/** Flow control of a transfer to a joining device. */
export type PairingStep = 'offer' | 'accept' | 'credit';

/** Answers a hello with the replier's digest, or (with `pairing`) steers a transfer to a joiner. */
export interface AckMessage {
  readonly type: 'ack';
  readonly sender: string;
  readonly target: string;
  readonly request: string;
  readonly digest: string;
  readonly pairing?: PairingStep;
  readonly transfer?: string;
  readonly size?: number;
  /** Parts the sender may have sent in total, counted from the first. */
  readonly credit?: number;
}

/** A whole Yjs update, addressed by `target` to one session. */
export interface UpdateMessage {
  readonly type: 'update';
  readonly sender: string;
  readonly target?: string;
  readonly request?: string;
  /** Base64url Yjs update (version 1). */
  readonly update: string;
}

/** One part of an update split for its size. */
export interface UpdatePartMessage {
  readonly type: 'update-part';
  readonly sender: string;
  readonly target: string;
  readonly request: string;
  readonly transfer: string;
  readonly index: number;
  /** Bytes of the whole update. */
  readonly size: number;
  readonly update: string;
}

/** The sender's presence state (an awareness update), not addressed. */
export interface PresenceMessage {
  readonly type: 'presence';
  readonly sender: string;
  readonly update: string;
  /** The sender's clock, ms since the epoch. */
  readonly sentAt: number;
}

/** Every message that travels in a sealed frame. */
export type SyncMessage = HelloMessage | AckMessage | UpdateMessage | UpdatePartMessage | PresenceMessage;

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;
const PAIRING_STEPS: readonly unknown[] = ['offer', 'accept', 'credit'];

/** Whether `value` is a lower-case UUID text, the only form identifiers take. */
export function isSyncUuid(value: unknown): value is string {
  return typeof value === 'string' && UUID.test(value);
}

/** Number of parts of an update of `size` bytes. */
export function partCount(size: number): number {
  return Math.ceil(size / SyncLimit.part);
}

/** Bytes of part `index` of an update of `size` bytes. */
export function partLength(size: number, index: number): number {
  return Math.min(SyncLimit.part, size - index * SyncLimit.part);
}

function broken(): never {
  syncFail(SyncError.invalidMessage);
}

function inRange(value: unknown, min: number, max: number): value is number {
  return Number.isSafeInteger(value) && (value as number) >= min && (value as number) <= max;
}

/**
 * Checks a message against the catalogue and answers it unchanged. Broken rules are
 * `MIRL_INVALID_SYNC_MESSAGE`; a bad base64url member reports the decoding rule's code.
 * Members the catalogue does not name are left alone.
 */
export function validateSyncMessage(message: unknown): SyncMessage {
  if (typeof message !== 'object' || message === null || Array.isArray(message)) broken();
  const record = message as Record<string, unknown>;
  // Own members only: what a prototype holds is not part of the message. `undefined` is absent,
  // as JSON writing leaves it out.
  const has = (name: string) => Object.hasOwn(record, name) && record[name] !== undefined;
  const get = (name: string): unknown => (has(name) ? record[name] : undefined);
  const uuid = (name: string) => {
    if (!isSyncUuid(get(name))) broken();
  };
  const digest = () => {
    if (decodeBase64Url(get('digest'), SyncLimit.digest).length !== SyncLimit.digest) broken();
  };
  uuid('sender');
  switch (get('type')) {
    case 'hello':
      uuid('request');
      decodeBase64Url(get('vector'), SyncLimit.vector);
      digest();
      if (has('purpose') && get('purpose') !== 'pairing') broken();
      break;
    case 'ack': {
      uuid('target');
      uuid('request');
      digest();
      if (!has('pairing')) {
        if (has('transfer') || has('size') || has('credit')) broken();
        break;
      }
      const step = get('pairing');
      if (!PAIRING_STEPS.includes(step)) broken();
      uuid('transfer');
      const size = get('size');
      if (!inRange(size, 1, SyncLimit.update)) broken();
      const credit = get('credit');
      if (!inRange(credit, 0, partCount(size))) broken();
      if ((step === 'offer') !== (credit === 0)) broken();
      break;
    }
    case 'update':
      decodeBase64Url(get('update'), SyncLimit.envelope);
      if (has('target')) uuid('target');
      if (has('request')) {
        if (!has('target')) broken();
        uuid('request');
      }
      break;
    case 'update-part': {
      uuid('target');
      uuid('request');
      uuid('transfer');
      const size = get('size');
      if (!inRange(size, 1, SyncLimit.update)) broken();
      const index = get('index');
      if (!inRange(index, 0, partCount(size) - 1)) broken();
      if (decodeBase64Url(get('update'), SyncLimit.part).length !== partLength(size, index)) broken();
      break;
    }
    case 'presence':
      decodeBase64Url(get('update'), SyncLimit.presence);
      if (!inRange(get('sentAt'), 0, Number.MAX_SAFE_INTEGER)) broken();
      break;
    default:
      broken();
  }
  return record as unknown as SyncMessage;
}
