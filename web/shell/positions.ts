/**
 * Where the author left each work on this device: its scene and the selection in it, kept in
 * page-local storage beside the preferences, never in the work. Reopening a work starts there.
 */
import { isPlainObject, isUuid } from '../base';

/** Storage key of the record. */
export const POSITIONS_KEY = 'mirl.positions.v1';

/** Works remembered at most; the least recently left are forgotten first. */
export const POSITIONS_KEPT = 100;

/** Where one work was left. */
export interface WorkPosition {
  readonly scene: string;
  readonly anchor: number;
  readonly head: number;
  /** When it was left (ms since 1970), to forget the oldest first. */
  readonly at: number;
}

// Offsets into a scene text: whole numbers no text of a work reaches beyond.
const isOffset = (n: unknown): n is number => Number.isSafeInteger(n) && (n as number) >= 0 && (n as number) <= 0x7fffffff;

/**
 * Reads a stored record: every entry that is well formed (a work id and a scene id that are
 * UUIDs, two offsets, a time), the rest dropped one by one. Anything unreadable is an empty record.
 */
export function parsePositions(text: string | null | undefined): Map<string, WorkPosition> {
  const positions = new Map<string, WorkPosition>();
  let raw: unknown;
  try {
    raw = text == null ? null : JSON.parse(text);
  } catch {
    return positions;
  }
  if (!isPlainObject(raw) || raw.version !== 1 || !isPlainObject(raw.works)) return positions;
  for (const [id, entry] of Object.entries(raw.works)) {
    if (!isUuid(id) || !isPlainObject(entry)) continue;
    const { scene, anchor, head, at } = entry;
    if (typeof scene !== 'string' || !isUuid(scene) || !isOffset(anchor) || !isOffset(head)) continue;
    if (typeof at !== 'number' || !Number.isFinite(at)) continue;
    positions.set(id, { scene, anchor, head, at });
  }
  return positions;
}

/** The record's text, keeping the {@link POSITIONS_KEPT} most recent works. */
export function serializePositions(positions: ReadonlyMap<string, WorkPosition>): string {
  const kept = [...positions].sort((a, b) => b[1].at - a[1].at).slice(0, POSITIONS_KEPT);
  return JSON.stringify({ version: 1, works: Object.fromEntries(kept) });
}

function storage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

/** Where `workId` was left on this device, if anywhere. */
export function readPosition(workId: string): WorkPosition | null {
  try {
    return parsePositions(storage()?.getItem(POSITIONS_KEY)).get(workId) ?? null;
  } catch {
    return null;
  }
}

/** Remembers where `workId` is left; a platform that refuses storage just forgets it. */
export function writePosition(workId: string, position: Omit<WorkPosition, 'at'>, now = Date.now()): void {
  if (!isUuid(workId)) return;
  try {
    const s = storage();
    if (!s) return;
    const positions = parsePositions(s.getItem(POSITIONS_KEY));
    positions.set(workId, { ...position, at: now });
    s.setItem(POSITIONS_KEY, serializePositions(positions));
  } catch {
    /* the position then lasts for this page only */
  }
}
