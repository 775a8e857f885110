import { decodeBase64Url, encodeBase64Url } from './base64url';
import { syncFail, SyncError } from './errors';
import { SyncLimit } from './limits';
import { partCount, partLength, type UpdatePartMessage } from './messages';

/** Time source of the collector and the session. */
export type Now = () => number;

/** The parts of one update above the part size, in index order, as base64url payloads. */
export function* splitUpdate(update: Uint8Array): Generator<{ index: number; update: string }> {
  const count = partCount(update.length);
  for (let index = 0; index < count; index++) {
    const start = index * SyncLimit.part;
    yield { index, update: encodeBase64Url(update.subarray(start, start + partLength(update.length, index))) };
  }
}

interface Pending {
  readonly sender: string;
  readonly target: string;
  readonly request: string;
  readonly size: number;
  readonly buffer: Uint8Array;
  readonly seen: Uint8Array;
  missing: number;
  readonly expires: number;
}

/**
 * Puts split updates together again, holding at most 4 partial transfers and 32 MiB; a
 * transfer not completed within 180 s of its first part is forgotten.
 */
export class PartCollector {
  /** Partial transfers by transfer UUID. */
  readonly pending = new Map<string, Pending>();
  private readonly now: Now;

  constructor(now: Now = Date.now) {
    this.now = now;
  }

  /**
   * Takes one part (already validated as a message) and answers the whole update when it was the
   * last one missing. A failure forgets nothing but the offending transfer, and only when the
   * part contradicts it.
   */
  add(part: UpdatePartMessage): Uint8Array | undefined {
    const now = this.now();
    for (const [id, entry] of this.pending) if (entry.expires <= now) this.pending.delete(id);
    const bytes = decodeBase64Url(part.update, SyncLimit.part);
    const { size, index } = part;
    if (
      !Number.isSafeInteger(size) ||
      size < 1 ||
      size > SyncLimit.update ||
      !Number.isSafeInteger(index) ||
      index < 0 ||
      index >= partCount(size) ||
      bytes.length !== partLength(size, index)
    ) {
      syncFail(SyncError.invalidPart);
    }
    let entry = this.pending.get(part.transfer);
    if (!entry) {
      let held = 0;
      for (const other of this.pending.values()) held += other.size;
      if (this.pending.size >= SyncLimit.pendingTransfers || held + size > SyncLimit.update) syncFail(SyncError.partLimit);
      const count = partCount(size);
      entry = {
        sender: part.sender,
        target: part.target,
        request: part.request,
        size,
        buffer: new Uint8Array(size),
        seen: new Uint8Array(count),
        missing: count,
        expires: now + SyncLimit.partExpiryMs,
      };
      this.pending.set(part.transfer, entry);
    }
    if (entry.sender !== part.sender || entry.target !== part.target || entry.request !== part.request || entry.size !== size) {
      this.pending.delete(part.transfer);
      syncFail(SyncError.invalidPart);
    }
    const offset = index * SyncLimit.part;
    if (entry.seen[index]) {
      const stored = entry.buffer.subarray(offset, offset + bytes.length);
      for (let i = 0; i < bytes.length; i++) {
        if (stored[i] !== bytes[i]) {
          this.pending.delete(part.transfer);
          syncFail(SyncError.invalidPart);
        }
      }
      return undefined;
    }
    entry.buffer.set(bytes, offset);
    entry.seen[index] = 1;
    entry.missing--;
    if (entry.missing > 0) return undefined;
    this.pending.delete(part.transfer);
    return entry.buffer;
  }

  /** Forgets every pending transfer. */
  clear(): void {
    this.pending.clear();
  }
}
