// What someone holding only copies of the author's files can do with them: try every 32-byte
// window of every file as an AES-256-GCM key against sealed records taken from the same files.
import { lstatSync, readdirSync, readFileSync } from 'node:fs';
import { availableParallelism } from 'node:os';
import { join } from 'node:path';
import { Worker } from 'node:worker_threads';

/** Every regular file under `folder`, links not followed. */
export function filesUnder(folder) {
  const out = [];
  for (const entry of readdirSync(folder)) {
    const path = join(folder, entry);
    const st = lstatSync(path);
    if (st.isDirectory()) out.push(...filesUnder(path));
    else if (st.isFile()) out.push(path);
  }
  return out;
}

/**
 * The windows of `files` that open any of `targets` ({iv, ciphertext with its 16-byte tag, aad}),
 * as [{target, file, at}]. Each distinct window is tried once, on every core.
 */
export async function keysOpening(files, targets) {
  const seen = new Set();
  const windows = [];
  for (const file of files) {
    let bytes;
    try {
      bytes = readFileSync(file);
    } catch (e) {
      // A journal file the engine removed as it closed: nothing to find in it.
      if (e.code === 'ENOENT') continue;
      throw e;
    }
    for (let at = 0; at + 32 <= bytes.length; at++) {
      const text = bytes.toString('latin1', at, at + 32);
      if (seen.has(text)) continue;
      seen.add(text);
      windows.push({ file, at, text });
    }
  }
  const workers = Math.max(1, Math.min(availableParallelism(), 8));
  const share = Math.ceil(windows.length / workers);
  const parts = await Promise.all(
    Array.from({ length: workers }, (_, i) => {
      const slice = windows.slice(i * share, (i + 1) * share);
      return new Promise((resolve, reject) => {
        const worker = new Worker(new URL('./attacker-worker.mjs', import.meta.url), {
          workerData: { keys: slice.map((w) => w.text), targets },
        });
        worker.once('message', (hits) => resolve(hits.map(({ index, target }) => ({ target, file: slice[index].file, at: slice[index].at }))));
        worker.once('error', reject);
      });
    }),
  );
  return parts.flat();
}

/**
 * A script for the page (WebDriver) that reads, as stored, one sealed record of every local
 * database and its key records, the signing pair of a work included: what an attacker also finds
 * in the files.
 */
export const STORED_RECORDS = `
  const open = (name) => new Promise((resolve, reject) => { const r = indexedDB.open(name); r.onsuccess = () => resolve(r.result); r.onerror = () => reject(r.error); });
  const get = (db, store, query) => new Promise((resolve, reject) => {
    const tx = db.transaction(store, 'readonly'); const r = query(tx.objectStore(store));
    r.onsuccess = () => resolve(r.result); r.onerror = () => reject(r.error); });
  const out = [];
  for (const { name } of await indexedDB.databases()) {
    if (!name.startsWith('mirl-work-') && name !== 'mirl-writer-local-v1' && name !== 'mirl-library-local-v1') continue;
    const db = await open(name);
    const library = name === 'mirl-library-local-v1';
    const store = library ? 'books' : 'updates';
    const records = await get(db, store, (s) => s.getAll(null, 1));
    const recordKeys = await get(db, store, (s) => s.getAllKeys(null, 1));
    const wrapped = await get(db, 'metadata', (s) => s.get('wrapped-key'));
    const raw = await get(db, 'metadata', (s) => s.get('key'));
    const signer = library ? undefined : await get(db, 'metadata', (s) => s.get('signer'));
    db.close();
    const hex = (bytes) => [...bytes].map((b) => b.toString(16).padStart(2, '0')).join('');
    if (records.length === 0) continue;
    out.push({
      name,
      sealed: { iv: [...records[0].iv], ciphertext: [...records[0].ciphertext], aad: library ? 'MIRL/local-catalog/v1/' + recordKeys[0] : 'MIRL/local-journal/v1' },
      wrapped: wrapped ? { iv: [...wrapped.iv], ciphertext: [...wrapped.wrapped], aad: 'MIRL/local-key/v1/' + name } : null,
      rawKey: raw !== undefined,
      signer: signer === undefined ? null : {
        keyObjects: Object.values(signer).some((v) => v instanceof CryptoKey),
        wrapped: signer.wrapped ? { iv: [...signer.iv], ciphertext: [...signer.wrapped], aad: 'MIRL/signer/v1/' + name + '/' + hex(signer.publicKey) } : null,
      },
    });
  }
  return out;`;
