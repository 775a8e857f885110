/**
 * Test fixtures for archives, written from the byte tables by hand rather than by the archive
 * writer, so that a mistake made the same way in the writer and the reader still shows.
 */
import * as Y from 'yjs';
import {
  addChapter,
  addScene,
  createReference,
  initializeWork,
  readWorkView,
  renameScene,
  toMarkdown,
} from '../model';
import type { ArchiveData, ArchiveUpdate, VersionRecord } from '../storage';

const encoder = new TextEncoder();

/** Big-endian 32-bit. */
export function u32(n: number): Uint8Array {
  const out = new Uint8Array(4);
  new DataView(out.buffer).setUint32(0, n >>> 0);
  return out;
}

/** Big-endian 64-bit of a non-negative integer up to 2^64 - 1 (as a bigint when beyond 2^53). */
export function u64(n: number | bigint): Uint8Array {
  const out = new Uint8Array(8);
  new DataView(out.buffer).setBigUint64(0, BigInt(n));
  return out;
}

/** Bytes of texts (UTF-8) and byte arrays, one after the other. */
export function concat(...parts: (Uint8Array | string)[]): Uint8Array {
  const arrays = parts.map((p) => (typeof p === 'string' ? encoder.encode(p) : p));
  const out = new Uint8Array(arrays.reduce((n, a) => n + a.length, 0));
  let at = 0;
  for (const a of arrays) {
    out.set(a, at);
    at += a.length;
  }
  return out;
}

/** Random key bytes and the code that carries them, encoded independently of the archive module. */
export function keyAndCode(prefix: 'MIRLR1.' | 'MIRLW1.' = 'MIRLR1.'): { key: Uint8Array; code: string } {
  const key = crypto.getRandomValues(new Uint8Array(32));
  return { key, code: prefix + Buffer.from(key).toString('base64url') };
}

/** Magic (8 ASCII bytes), random IV and AES-GCM ciphertext with its tag; `aad` defaults to the magic. */
export async function sealed(magic: string, key: Uint8Array, plaintext: Uint8Array, aad: string = magic): Promise<Uint8Array> {
  const iv = crypto.getRandomValues(new Uint8Array(12));
  const k = await crypto.subtle.importKey('raw', key as Uint8Array<ArrayBuffer>, 'AES-GCM', false, ['encrypt']);
  const ct = await crypto.subtle.encrypt({ name: 'AES-GCM', iv, additionalData: encoder.encode(aad) }, k, plaintext as Uint8Array<ArrayBuffer>);
  return concat(magic, iv, new Uint8Array(ct));
}

/** Opens a sealed file with raw key bytes; the header's magic is the associated data. */
export async function opened(file: Uint8Array, key: Uint8Array): Promise<Uint8Array> {
  const k = await crypto.subtle.importKey('raw', key as Uint8Array<ArrayBuffer>, 'AES-GCM', false, ['decrypt']);
  const pt = await crypto.subtle.decrypt(
    { name: 'AES-GCM', iv: file.slice(8, 20), additionalData: file.slice(0, 8) },
    k,
    file.slice(20) as Uint8Array<ArrayBuffer>,
  );
  return new Uint8Array(pt);
}

/** The key bytes of a code, decoded independently of the archive module. */
export function keyOf(code: string): Uint8Array {
  return new Uint8Array(Buffer.from(code.slice(7), 'base64url'));
}

/** Metadata as JSON text: an object is stringified, a string taken as it is. */
const metaBytes = (meta: unknown) => encoder.encode(typeof meta === 'string' ? meta : JSON.stringify(meta));

/** Format 2 plaintext: L, metadata, N (default: the index length), index [head, length], then the bytes. */
export function v2Plaintext(meta: unknown, index: readonly (readonly [number | bigint, number])[], bytes: readonly Uint8Array[], count = index.length): Uint8Array {
  const m = metaBytes(meta);
  const entries = index.map(([head, length]) => concat(u64(head), u32(length)));
  return concat(u32(m.length), m, u32(count), ...entries, ...bytes);
}

/** Format 1 plaintext: L, metadata (which carries the index), then the bytes. */
export function v1Plaintext(meta: unknown, bytes: readonly Uint8Array[]): Uint8Array {
  const m = metaBytes(meta);
  return concat(u32(m.length), m, ...bytes);
}

/** Workshop plaintext: M, manifest, then the archives. */
export function workshopPlaintext(manifest: unknown, archives: readonly Uint8Array[]): Uint8Array {
  const m = metaBytes(manifest);
  return concat(u32(m.length), m, ...archives);
}

/** A work written in several updates, with the Markdown form after each one. */
export interface SampleWork {
  readonly data: ArchiveData;
  readonly title: string;
  /** The Markdown form once the update with that head was applied. */
  readonly markdownAt: ReadonlyMap<number, string>;
}

/** Sequential ids shaped like record ids, so fixtures are readable. */
export function recordId(n: number): string {
  return `00000000-0000-4000-8000-${n.toString(16).padStart(12, '0')}`;
}

/**
 * A work built through the model's operations, one update per step: a first chapter and scene, text,
 * a second chapter with a scene, a card, a rename; heads step by `gap`. Versions mark the updates at
 * the 1-based steps given (by default the first and third).
 */
export function sampleWork(title = 'Les Marées', versionHeads: readonly number[] = [1, 3], gap = 1): SampleWork {
  const doc = new Y.Doc();
  const updates: ArchiveUpdate[] = [];
  const markdownAt = new Map<number, string>();
  let head = 0;
  doc.on('update', (u: Uint8Array) => {
    head += gap;
    updates.push({ head, bytes: u });
    markdownAt.set(head, toMarkdown(readWorkView(doc)));
  });
  const step = (f: () => void) => f();
  step(() => initializeWork(doc, title, 'Chapitre I', 'Première scène'));
  step(() => readWorkView(doc).scenes[0].text.insert(0, 'Il pleuvait sur la digue.\n# pas un titre'));
  step(() => {
    const chapter = addChapter(doc, 'Chapitre II');
    addScene(doc, chapter, 'Le phare');
  });
  step(() => createReference(doc, 'character', 'Maren'));
  step(() => renameScene(doc, readWorkView(doc).scenes[0].id, 'Ouverture'));
  const versions: VersionRecord[] = versionHeads.map((h, i) => ({
    id: recordId(i + 1),
    head: updates[h - 1].head,
    createdAt: 1_700_000_000_000 + i,
    kind: i === 0 ? 'opening' : 'manual',
    label: i === 0 ? '' : `Version ${i}`,
  }));
  doc.destroy();
  return { data: { updates, versions }, title, markdownAt };
}

/** Index entries [head, length] of archive data. */
export function indexOf(data: ArchiveData): [number, number][] {
  return data.updates.map((u) => [u.head, u.bytes.length]);
}

/** Update bytes of archive data. */
export function bytesOf(data: ArchiveData): Uint8Array[] {
  return data.updates.map((u) => u.bytes);
}

/** Format 2 metadata of archive data. */
export function metaOf(data: ArchiveData, createdAt = 1_700_000_000_000): { version: 2; createdAt: number; versions: VersionRecord[] } {
  return { version: 2, createdAt, versions: [...data.versions] };
}

/** One Yjs update of a document written key by key (for works that do not read, or exceed capacity). */
export function rawUpdate(write: (doc: Y.Doc) => void): Uint8Array {
  const doc = new Y.Doc();
  write(doc);
  const update = Y.encodeStateAsUpdate(doc);
  doc.destroy();
  return update;
}
