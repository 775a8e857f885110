import { validateChannel, type Channel } from './channel';
import { syncFail, SyncError } from './errors';

/** The first field of every invitation. */
export const INVITATION_PREFIX = 'MIRL1';

/** Length of an invitation: the prefix, two dots and two 43-character fields. */
export const INVITATION_LENGTH = 93;

/**
 * Reads an invitation: "MIRL1", the room and the key joined by ".", white space around it
 * allowed. Anything else is `MIRL_INVALID_INVITATION`; fields that are not a valid channel are
 * `MIRL_INVALID_CHANNEL`.
 */
export function parseInvitation(text: unknown): Channel {
  if (typeof text !== 'string') syncFail(SyncError.invalidInvitation);
  const trimmed = text.trim();
  if (trimmed.length !== INVITATION_LENGTH) syncFail(SyncError.invalidInvitation);
  const fields = trimmed.split('.');
  if (fields.length !== 3 || fields[0] !== INVITATION_PREFIX) syncFail(SyncError.invalidInvitation);
  return validateChannel({ version: 1, room: fields[1], key: fields[2] });
}

/** The invitation text of a channel (validated first: `MIRL_INVALID_CHANNEL`). */
export function formatInvitation(channel: unknown): string {
  const { room, key } = validateChannel(channel);
  return `${INVITATION_PREFIX}.${room}.${key}`;
}
