import { validateChannel } from './channel';
import { decodeBase64Url } from './base64url';
import { syncFail, SyncError } from './errors';
import { ENVELOPE_FORMAT, SYNC_DOMAIN, SyncLimit } from './limits';
import { validateSyncMessage, type SyncMessage } from './messages';

/** Seals messages into frames for one room and opens that room's frames. */
export interface ChannelCipher {
  /** The validated message as one frame: format byte, fresh nonce, ciphertext and tag. */
  seal(message: SyncMessage): Promise<Uint8Array<ArrayBuffer>>;
  /** The validated message of a frame; fails on anything malformed or not sealed for this room. */
  open(frame: Uint8Array): Promise<SyncMessage>;
}

const NONCE = 12;
const encoder = new TextEncoder();

/**
 * Opens the cipher of a channel (`MIRL_INVALID_CHANNEL` when invalid). The key is used as it is
 * and is not extractable; the room enters the associated data, so a frame of one room does not
 * open in another even under the same key.
 */
export async function openChannelCipher(record: unknown): Promise<ChannelCipher> {
  const channel = validateChannel(record);
  const key = await crypto.subtle.importKey('raw', decodeBase64Url(channel.key, 32) as Uint8Array<ArrayBuffer>, 'AES-GCM', false, [
    'encrypt',
    'decrypt',
  ]);
  const additionalData = encoder.encode(SYNC_DOMAIN + channel.room);
  return {
    async seal(message) {
      validateSyncMessage(message);
      const plaintext = encoder.encode(JSON.stringify(message));
      if (plaintext.length + SyncLimit.overhead > SyncLimit.envelope) syncFail(SyncError.tooLarge);
      const iv = crypto.getRandomValues(new Uint8Array(NONCE));
      const sealed = new Uint8Array(await crypto.subtle.encrypt({ name: 'AES-GCM', iv, additionalData, tagLength: 128 }, key, plaintext));
      const frame = new Uint8Array(1 + NONCE + sealed.length);
      frame[0] = ENVELOPE_FORMAT;
      frame.set(iv, 1);
      frame.set(sealed, 1 + NONCE);
      return frame;
    },
    async open(frame) {
      if (frame.length < SyncLimit.overhead || frame.length > SyncLimit.envelope || frame[0] !== ENVELOPE_FORMAT) {
        syncFail(SyncError.invalidEnvelope);
      }
      // Copies: the caller's buffer may be a view into something larger, or change while we wait.
      const iv = frame.slice(1, 1 + NONCE);
      const data = frame.slice(1 + NONCE);
      const plaintext = new Uint8Array(await crypto.subtle.decrypt({ name: 'AES-GCM', iv, additionalData, tagLength: 128 }, key, data));
      // Strict: malformed sequences fail, and a byte-order mark is kept so that JSON refuses it.
      const text = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(plaintext);
      return validateSyncMessage(JSON.parse(text));
    },
  };
}
