/** Handing the user the recovery reader exactly as it was built: from the host in the app, by a checked fetch otherwise. */
import { sha256Hex } from '../base';
import { invokeHost, isPackaged } from '../host';

/** The reader as released: where the page finds it, its exact size and digest. */
export interface ReaderRelease {
  readonly path: string;
  readonly bytes: number;
  readonly sha256: string;
}

// Built in with the front end, from the reader the same build produced.
declare const __MIRL_RECOVERY_READER__: ReaderRelease | undefined;

/** The failure of every step of the delivery. */
export const READER_UNAVAILABLE = 'MIRL_RECOVERY_READER_UNAVAILABLE';
/** The most a released reader may weigh. */
export const READER_MAX_BYTES = 1_048_576;
/** The whole attempt's limit. */
export const READER_TIMEOUT_MS = 30_000;
/** File names and media type of the saved reader. */
export const READER_FILE = { fr: 'MIRL-lecteur.html', en: 'MIRL-reader.html', type: 'text/html;charset=utf-8' } as const;

/** The reader this build carries, or null in a build without one. */
export function builtReader(): ReaderRelease | null {
  return typeof __MIRL_RECOVERY_READER__ === 'object' && __MIRL_RECOVERY_READER__ !== null ? __MIRL_RECOVERY_READER__ : null;
}

const ENCODINGS = new Set(['identity', 'gzip', 'br', 'deflate', 'zstd']);
const HTML = /^text\/html(\s*;\s*charset=utf-8)?$/i;
const decoder = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true });

/** How the reader is obtained; both can be replaced in tests. */
export interface ReaderSources {
  readonly packaged: () => boolean;
  readonly invoke: (command: string) => Promise<unknown>;
  readonly fetch: typeof fetch;
}

const defaultSources: ReaderSources = { packaged: () => isPackaged(), invoke: (command) => invokeHost(command), fetch: (...args) => fetch(...args) };

async function fromHost(sources: ReaderSources, release: ReaderRelease): Promise<Uint8Array> {
  const text = await sources.invoke('mirl_recovery_reader');
  if (typeof text !== 'string' || text.length > release.bytes) throw new Error(READER_UNAVAILABLE);
  return new TextEncoder().encode(text);
}

async function fromServer(sources: ReaderSources, release: ReaderRelease, signal: AbortSignal): Promise<Uint8Array> {
  const response = await sources.fetch(release.path, {
    method: 'GET',
    credentials: 'omit',
    mode: 'same-origin',
    redirect: 'error',
    cache: 'no-store',
    referrerPolicy: 'no-referrer',
    headers: { Accept: 'text/html' },
    signal,
  });
  const encoding = response.headers.get('content-encoding')?.trim().toLowerCase() ?? '';
  const type = response.headers.get('content-type')?.trim() ?? '';
  if (response.status !== 200 || !response.body || !HTML.test(type) || (encoding !== '' && !ENCODINGS.has(encoding))) throw new Error(READER_UNAVAILABLE);
  if ((encoding === '' || encoding === 'identity') && response.headers.get('content-length') !== String(release.bytes)) throw new Error(READER_UNAVAILABLE);
  const out = new Uint8Array(release.bytes);
  let size = 0;
  const reader = response.body.getReader();
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      // Refused as soon as it would grow past the expected size.
      if (size + value.length > release.bytes) throw new Error(READER_UNAVAILABLE);
      out.set(value, size);
      size += value.length;
    }
  } finally {
    reader.cancel().catch(() => undefined);
  }
  return out.subarray(0, size);
}

/**
 * The reader's bytes: exactly the expected size, no byte-order mark, valid UTF-8, the expected
 * digest, within 30 seconds. Any failure is `MIRL_RECOVERY_READER_UNAVAILABLE`; `signal` cancels.
 */
export async function loadRecoveryReader(signal?: AbortSignal, sources: ReaderSources = defaultSources, release: ReaderRelease | null = builtReader()): Promise<Uint8Array> {
  signal?.throwIfAborted();
  if (!release || release.bytes < 1 || release.bytes > READER_MAX_BYTES) throw new Error(READER_UNAVAILABLE);
  const limit = new AbortController();
  const timer = setTimeout(() => limit.abort(new Error(READER_UNAVAILABLE)), READER_TIMEOUT_MS);
  const stop = () => limit.abort(signal?.reason);
  signal?.addEventListener('abort', stop, { once: true });
  try {
    const attempt = sources.packaged() ? fromHost(sources, release) : fromServer(sources, release, limit.signal);
    // The host call cannot be cancelled: the limit and the user's cancel stop waiting for it.
    const bytes = await Promise.race([
      attempt,
      new Promise<never>((_, reject) => limit.signal.addEventListener('abort', () => reject(limit.signal.reason), { once: true })),
    ]);
    if (bytes.length !== release.bytes || (bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf)) throw new Error(READER_UNAVAILABLE);
    decoder.decode(bytes);
    if ((await sha256Hex(bytes)) !== release.sha256) throw new Error(READER_UNAVAILABLE);
    return bytes;
  } catch (error) {
    if (signal?.aborted) throw signal.reason;
    throw new Error(READER_UNAVAILABLE, { cause: error });
  } finally {
    clearTimeout(timer);
    signal?.removeEventListener('abort', stop);
  }
}
