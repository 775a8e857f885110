import { createHash } from 'node:crypto';
import { loadRecoveryReader, type ReaderRelease, type ReaderSources } from './reader-delivery';

const page = new TextEncoder().encode('<!doctype html><title>Lecteur é</title>');
const release: ReaderRelease = { path: '/recovery/index.html', bytes: page.length, sha256: createHash('sha256').update(page).digest('hex') };
const html = { 'content-type': 'text/html;charset=utf-8', 'content-length': String(page.length) };

function served(body: BodyInit | null, headers: Record<string, string> = html, status = 200): ReaderSources & { calls: RequestInit[] } {
  const calls: RequestInit[] = [];
  return {
    calls,
    packaged: () => false,
    invoke: async () => {
      throw new Error('no host');
    },
    fetch: async (_url, init) => {
      calls.push(init ?? {});
      return new Response(body, { status, headers });
    },
  };
}
const hosted = (answer: unknown): ReaderSources => ({ packaged: () => true, invoke: async () => answer, fetch: async () => Response.error() });
const outcome = (p: Promise<Uint8Array>) => p.then((b) => (Buffer.from(b).equals(Buffer.from(page)) ? 'same bytes' : 'other bytes'), (e: Error) => e.message);

describe('delivering the recovery reader', () => {
  test('a same-origin GET without credentials, cache, redirect or referrer, asking for HTML', async () => {
    const sources = served(page);
    expect(await outcome(loadRecoveryReader(undefined, sources, release))).toBe('same bytes');
    expect(sources.calls[0]).toMatchObject({ method: 'GET', credentials: 'omit', mode: 'same-origin', redirect: 'error', cache: 'no-store', referrerPolicy: 'no-referrer', headers: { Accept: 'text/html' } });
  });

  const bom = new Uint8Array([0xef, 0xbb, 0xbf, ...page.subarray(3)]);
  const badUtf8 = page.slice();
  badUtf8[20] = 0xff;
  test.each<[string, ReaderSources, string]>([
    ['a compressed answer without a length', served(page, { 'content-type': 'text/html', 'content-encoding': 'gzip' }), 'same bytes'],
    ['from the host', hosted(new TextDecoder().decode(page)), 'same bytes'],
    ['a missing page', served(page, html, 404), 'MIRL_RECOVERY_READER_UNAVAILABLE'],
    ['another content type', served(page, { ...html, 'content-type': 'text/plain' }), 'MIRL_RECOVERY_READER_UNAVAILABLE'],
    ['an unknown encoding', served(page, { ...html, 'content-encoding': 'compress' }), 'MIRL_RECOVERY_READER_UNAVAILABLE'],
    ['a length unlike the expected size', served(page, { ...html, 'content-length': String(page.length + 1) }), 'MIRL_RECOVERY_READER_UNAVAILABLE'],
    ['a longer body', served(new Uint8Array([...page, 32]), { 'content-type': 'text/html', 'content-encoding': 'br' }), 'MIRL_RECOVERY_READER_UNAVAILABLE'],
    ['a byte-order mark', served(bom), 'MIRL_RECOVERY_READER_UNAVAILABLE'],
    ['invalid UTF-8', served(badUtf8), 'MIRL_RECOVERY_READER_UNAVAILABLE'],
    ['other bytes of the same size', served(page.slice().reverse()), 'MIRL_RECOVERY_READER_UNAVAILABLE'],
    ['a host answer longer than the reader', hosted('x'.repeat(page.length + 1)), 'MIRL_RECOVERY_READER_UNAVAILABLE'],
    ['a host answer that is not text', hosted(null), 'MIRL_RECOVERY_READER_UNAVAILABLE'],
  ])('%s', async (_name, sources, expected) => {
    expect(await outcome(loadRecoveryReader(undefined, sources, release))).toBe(expected);
  });

  test('an answer that never comes fails after 30 seconds; a cancel ends it at once', async () => {
    vi.useFakeTimers();
    try {
      const stuck: ReaderSources = { packaged: () => true, invoke: () => new Promise(() => undefined), fetch: async () => Response.error() };
      const waiting = outcome(loadRecoveryReader(undefined, stuck, release));
      await vi.advanceTimersByTimeAsync(30_000);
      expect(await waiting).toBe('MIRL_RECOVERY_READER_UNAVAILABLE');
      const controller = new AbortController();
      const cancelled = loadRecoveryReader(controller.signal, stuck, release).catch((e) => e.name);
      controller.abort();
      expect(await cancelled).toBe('AbortError');
    } finally {
      vi.useRealTimers();
    }
  });
});
