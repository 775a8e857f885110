// The kept merged state's reader against altered records: the stored record opens only as it was
// sealed, and a state that opens but is not a work is refused without harm to the next opening.
import * as Y from 'yjs';
import { expect, test } from 'vitest';
import { initializeWork, readWorkView } from '../model';
import { checkMergedRecord, mergedStateAad, openMergedRecord, seal } from '../storage';
import { fuzz, fuzzIterations } from '../testing';
import { applyMergedState } from './merged-state';

function workState(): Uint8Array {
  const doc = new Y.Doc();
  initializeWork(doc, 'Titre', 'Chapitre I', 'Première scène');
  readWorkView(doc).scenes[0].text.insert(0, 'Il était une fois, dans une ville de brume. '.repeat(20));
  return Y.encodeStateAsUpdate(doc);
}

/** A record laid out as bytes so that it can be mutated: head (4), anchor (12), iv (12), ciphertext. */
function pack(head: number, anchor: Uint8Array, iv: Uint8Array, ciphertext: Uint8Array): Uint8Array {
  const out = new Uint8Array(28 + ciphertext.length);
  new DataView(out.buffer).setUint32(0, head);
  out.set(anchor, 4);
  out.set(iv, 16);
  out.set(ciphertext, 28);
  return out;
}
function unpack(bytes: Uint8Array): unknown {
  const head = bytes.length >= 4 ? new DataView(bytes.buffer, bytes.byteOffset).getInt32(0) : bytes.length;
  return { version: 1, head, anchor: bytes.slice(4, 16), iv: bytes.slice(16, 28), ciphertext: bytes.slice(28) };
}
const same = (a: Uint8Array, b: Uint8Array) => a.length === b.length && a.every((x, i) => x === b[i]);

test('a stored merged state opens only exactly as it was sealed', async () => {
  const key = await crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
  const state = workState();
  const anchor = crypto.getRandomValues(new Uint8Array(12));
  const sealed = await seal(key, mergedStateAad(7, anchor), state);
  const seed = pack(7, anchor, sealed.iv, sealed.ciphertext);
  await fuzz([seed], fuzzIterations(1500), async (input) => {
    const record = checkMergedRecord(unpack(input));
    if (record === null) return;
    const opened = await openMergedRecord(key, record);
    if (opened === null) return;
    expect(same(input, seed)).toBe(true);
    expect(same(opened, state)).toBe(true);
  });
});

test('a merged state that opens but is altered applies to a readable work or is refused', async () => {
  const state = workState();
  const later = (() => {
    const doc = new Y.Doc();
    Y.applyUpdate(doc, state);
    const before = Y.encodeStateVector(doc);
    readWorkView(doc).scenes[0].text.insert(0, 'Plus tard. ');
    return Y.encodeStateAsUpdate(doc, before);
  })();
  await fuzz([state], fuzzIterations(600), async (input) => {
    const doc = new Y.Doc();
    try {
      await applyMergedState(doc, input, [later]);
    } catch {
      return; // set aside: the Writer replays the journal instead
    }
    // Accepted: what the opening hands on applied whole and is a work the model reads.
    expect(doc.store.pendingStructs).toBeNull();
    expect(() => readWorkView(doc)).not.toThrow();
  });
});
