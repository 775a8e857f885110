import { sha256Hex } from '../base';
import { EXPORT_CHUNK_BYTES } from './rules';
import { saveFile } from './save';

const g = globalThis as Record<string, unknown>;
const RELEASE = 'ab'.repeat(32);

afterEach(() => {
  vi.restoreAllMocks();
  for (const name of ['__MIRL_PACKAGED_RELEASE__', '__MIRL_NATIVE_EXPORT__', '__MIRL_HOST__']) delete g[name];
});

// Lets the real click through, so Chromium really downloads; keeps the links for inspection.
function watchDownloads() {
  const click = vi.spyOn(HTMLAnchorElement.prototype, 'click');
  const revoke = vi.spyOn(URL, 'revokeObjectURL');
  return { links: () => click.mock.contexts as HTMLAnchorElement[], revoke };
}

describe('download route', () => {
  it.each([
    ['text', 'L’été — brouillon\n', 'text/markdown;charset=utf-8', 'Les Vagues.md', new TextEncoder().encode('L’été — brouillon\n')],
    ['bytes', new Uint8Array([0, 1, 2, 255]), 'application/octet-stream', 'manuscrit.mirl', new Uint8Array([0, 1, 2, 255])],
    ['a blob', new Blob(['{"a":1}']), 'application/json', 'references.json', new TextEncoder().encode('{"a":1}')],
  ])('hands %s to the browser under its name and media type, then releases the address', async (_, data, type, name, expected) => {
    const watch = watchDownloads();
    expect(await saveFile(data, type, name)).toBe(true);

    expect(watch.links()).toHaveLength(1);
    const [link] = watch.links();
    expect(link.download).toBe(name);
    expect(link.href).toMatch(/^blob:/);
    const blob = await (await fetch(link.href)).blob();
    expect(blob.type).toBe(type);
    expect(new Uint8Array(await blob.arrayBuffer())).toEqual(expected);

    await vi.waitFor(() => expect(watch.revoke).toHaveBeenCalledWith(link.href), { timeout: 5000 });
    await expect(fetch(link.href)).rejects.toThrow();
  });

  it.each([
    ['absent', undefined],
    ['false', false],
    ['the text "true"', 'true'],
    ['1', 1],
  ])('is taken when the host flag is %s, even inside the host, without touching the bridge', async (_, flag) => {
    const invoke = vi.fn();
    g.__MIRL_PACKAGED_RELEASE__ = RELEASE;
    g.__MIRL_HOST__ = { invoke };
    if (flag !== undefined) g.__MIRL_NATIVE_EXPORT__ = flag;
    const watch = watchDownloads();
    expect(await saveFile('x', 'text/plain;charset=utf-8', 'notes.txt')).toBe(true);
    expect(watch.links()).toHaveLength(1);
    expect(invoke).not.toHaveBeenCalled();
  });

  it('does nothing for an aborted signal', async () => {
    const watch = watchDownloads();
    const controller = new AbortController();
    controller.abort();
    expect(await saveFile('x', 'text/plain', 'notes.txt', controller.signal)).toBe(false);
    expect(watch.links()).toHaveLength(0);
  });
});

describe('native route in the real platform', () => {
  it('streams a file of two chunks that the host reassembles with the announced digest', async () => {
    const chunks: Uint8Array[] = [];
    let announced: { bytes: number; sha256: string } | null = null;
    g.__MIRL_PACKAGED_RELEASE__ = RELEASE;
    g.__MIRL_NATIVE_EXPORT__ = true;
    g.__MIRL_HOST__ = {
      async invoke(_command: string, args: { action: string; body: string }) {
        const record = JSON.parse(args.body);
        if (args.action === 'begin') announced = record;
        if (args.action === 'append') chunks.push(Uint8Array.from(atob(record.data), (c) => c.charCodeAt(0)));
        if (args.action !== 'finish') return { saved: false };
        const all = new Uint8Array(await new Blob(chunks as BlobPart[]).arrayBuffer());
        return { saved: all.length === announced?.bytes && (await sha256Hex(all)) === announced.sha256 };
      },
    };
    const bytes = Uint8Array.from({ length: EXPORT_CHUNK_BYTES + 1 }, (_, i) => (i * 31 + (i >> 9)) & 0xff);
    const watch = watchDownloads();
    expect(await saveFile(new Blob([bytes]), 'application/octet-stream', 'atelier.mirlworkshop')).toBe(true);
    expect(chunks.map((c) => c.length)).toEqual([EXPORT_CHUNK_BYTES, 1]);
    expect(new Uint8Array(await new Blob(chunks as BlobPart[]).arrayBuffer())).toEqual(bytes);
    expect(watch.links()).toHaveLength(0);
  });
});
