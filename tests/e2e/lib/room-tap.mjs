// A listener in a relay room that holds the channel's key: it opens every frame it hears, so a
// test can see which device said what to whom.
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { WEB_SOURCES } from './paths.mjs';

const { WebSocket } = createRequire(join(WEB_SOURCES, 'package.json'))('ws');

/** The channel of an invitation text ("MIRL1." + room + "." + key). */
export function invitationChannel(invitation) {
  const [, room, key] = invitation.trim().split('.');
  return { version: 1, room, key };
}

/** Opens one sealed frame of `channel`; null when it does not open. */
export async function openFrame(channel, frame) {
  const key = await crypto.subtle.importKey('raw', Buffer.from(channel.key, 'base64url'), 'AES-GCM', false, ['decrypt']);
  try {
    const plain = await crypto.subtle.decrypt(
      { name: 'AES-GCM', iv: frame.subarray(1, 13), additionalData: new TextEncoder().encode(`MIRL/sync/v2/${channel.room}`) },
      key,
      frame.subarray(13),
    );
    return JSON.parse(new TextDecoder().decode(plain));
  } catch {
    return null;
  }
}

/** Joins the room of `channel` on `relay` (the relay address) and keeps every message heard, opened. */
export async function tapRoom(relay, channel, options = {}) {
  const socket = new WebSocket(`${relay}/${channel.room}`, options);
  const heard = [];
  socket.on('message', async (data) => {
    const message = await openFrame(channel, Buffer.from(data));
    if (message) heard.push(message);
  });
  await new Promise((resolve, reject) => {
    socket.once('open', resolve);
    socket.once('error', reject);
  });
  return { heard, close: () => socket.close() };
}
