/** A small ZIP writer for test fixtures, with the offsets a test needs to forge fields. */
import { crc32 } from '../zip';

/** One entry to write. */
export interface FixtureEntry {
  name: string;
  data: Uint8Array | string;
  /** 8 (deflate, the default) or 0 (stored). */
  method?: 0 | 8;
  /** Raw deflate bytes to write instead of compressing `data` (bombs, damaged streams). */
  compressed?: Uint8Array;
  /** Sizes and checksum to declare instead of the true ones. */
  declare?: { crc32?: number; uncompressedSize?: number };
}

/** A written archive and where its records start. */
export interface FixtureZip {
  bytes: Uint8Array;
  local: number[];
  central: number[];
  directoryOffset: number;
  end: number;
}

const encoder = new TextEncoder();

/** Raw deflate of `data` through the platform's compression stream. */
export async function deflateRaw(data: Uint8Array): Promise<Uint8Array> {
  const stream = new Blob([data as Uint8Array<ArrayBuffer>]).stream().pipeThrough(new CompressionStream('deflate-raw'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

/** Writes `entries` as one archive, with an optional archive comment and bytes between directory and end record. */
export async function writeZip(entries: FixtureEntry[], options: { comment?: Uint8Array; gap?: Uint8Array } = {}): Promise<FixtureZip> {
  const chunks: Uint8Array[] = [];
  const local: number[] = [];
  const central: Uint8Array[] = [];
  let offset = 0;
  for (const entry of entries) {
    const name = encoder.encode(entry.name);
    const data = typeof entry.data === 'string' ? encoder.encode(entry.data) : entry.data;
    const method = entry.method ?? 8;
    const body = entry.compressed ?? (method === 8 ? await deflateRaw(data) : data);
    const crc = entry.declare?.crc32 ?? crc32(data);
    const size = entry.declare?.uncompressedSize ?? data.length;
    const head = new Uint8Array(30 + name.length);
    const h = new DataView(head.buffer);
    h.setUint32(0, 0x04034b50, true);
    h.setUint16(4, 20, true);
    h.setUint16(6, 0x0800, true);
    h.setUint16(8, method, true);
    h.setUint32(14, crc, true);
    h.setUint32(18, body.length, true);
    h.setUint32(22, size, true);
    h.setUint16(26, name.length, true);
    head.set(name, 30);
    const c = new Uint8Array(46 + name.length);
    const d = new DataView(c.buffer);
    d.setUint32(0, 0x02014b50, true);
    d.setUint16(4, 20, true);
    d.setUint16(6, 20, true);
    d.setUint16(8, 0x0800, true);
    d.setUint16(10, method, true);
    d.setUint32(16, crc, true);
    d.setUint32(20, body.length, true);
    d.setUint32(24, size, true);
    d.setUint16(28, name.length, true);
    d.setUint32(42, offset, true);
    c.set(name, 46);
    local.push(offset);
    chunks.push(head, body);
    central.push(c);
    offset += head.length + body.length;
  }
  const directoryOffset = offset;
  const centralOffsets: number[] = [];
  for (const c of central) {
    centralOffsets.push(offset);
    chunks.push(c);
    offset += c.length;
  }
  const directorySize = offset - directoryOffset;
  if (options.gap) {
    chunks.push(options.gap);
    offset += options.gap.length;
  }
  const comment = options.comment ?? new Uint8Array(0);
  const end = new Uint8Array(22 + comment.length);
  const e = new DataView(end.buffer);
  e.setUint32(0, 0x06054b50, true);
  e.setUint16(8, entries.length, true);
  e.setUint16(10, entries.length, true);
  e.setUint32(12, directorySize, true);
  e.setUint32(16, directoryOffset, true);
  e.setUint16(20, comment.length, true);
  end.set(comment, 22);
  chunks.push(end);
  const bytes = new Uint8Array(offset + end.length);
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.length;
  }
  return { bytes, local, central: centralOffsets, directoryOffset, end: offset };
}
