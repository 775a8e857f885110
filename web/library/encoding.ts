import * as Y from 'yjs';

/** Largest encoded new work the catalog accepts as a bootstrap. */
export const NEW_WORK_MAX_BYTES = 33_554_432;

/** The full state of a scratch document as one update; `MIRL_IMPORT_SIZE` when too large to store. */
export function encodeNewWork(doc: Y.Doc): Uint8Array {
  const update = Y.encodeStateAsUpdate(doc);
  if (update.length > NEW_WORK_MAX_BYTES) throw new Error('MIRL_IMPORT_SIZE');
  return update;
}

// btoa/atob take binary strings; chunks keep String.fromCharCode within argument limits.
const CHUNK = 0x8000;

/** Canonical unpadded base64url of some bytes. */
export function toBase64Url(bytes: Uint8Array): string {
  let binary = '';
  for (let i = 0; i < bytes.length; i += CHUNK) binary += String.fromCharCode(...bytes.subarray(i, i + CHUNK));
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

/** Decodes unpadded base64url (the catalog has already checked the form). */
export function fromBase64Url(text: string): Uint8Array {
  const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}
