import { Buffer } from 'node:buffer';
import { isUuidV4 } from '../base';
import { nodeSha256Hex } from '../testing/node';
import { ExportCode } from './errors';
import { EXPORT_CHUNK_BYTES, MAX_EXPORT_BYTES } from './rules';
import { saveFile } from './save';

type Action = 'begin' | 'append' | 'finish' | 'cancel';
interface Call {
  action: Action;
  record: Record<string, any>;
}
type Handler = (call: Call, honest: (call: Call) => unknown) => unknown;

const g = globalThis as Record<string, unknown>;
const RELEASE = 'c0ffee'.repeat(10) + 'c0ff';
const sha256 = nodeSha256Hex;
const bytesOf = (size: number) => Uint8Array.from({ length: size }, (_, i) => (i * 7 + (i >> 8)) & 0xff);

/**
 * A host that accepts transfers the way the protocol asks: `saved` false until "finish",
 * which answers whether the announced size and digest arrived. Handlers replace single actions.
 */
function installHost(overrides: Partial<Record<Action, Handler>> = {}) {
  const calls: Call[] = [];
  let announced: Record<string, any> = {};
  let chunks: Buffer[] = [];
  const honest: Record<Action, (call: Call) => unknown> = {
    begin: ({ record }) => {
      announced = record;
      chunks = [];
      return { saved: false };
    },
    append: ({ record }) => {
      chunks.push(Buffer.from(record.data, 'base64'));
      return { saved: false };
    },
    finish: () => {
      const all = Buffer.concat(chunks);
      return { saved: all.length === announced.bytes && sha256(all) === announced.sha256 };
    },
    cancel: () => ({ saved: false }),
  };
  g.__MIRL_HOST__ = {
    async invoke(command: string, args: Record<string, unknown>) {
      expect(command).toBe('file_export_request');
      expect(Object.keys(args)).toEqual(['action', 'body']);
      const call: Call = { action: args.action as Action, record: JSON.parse(args.body as string) };
      calls.push(call);
      const own = honest[call.action];
      return overrides[call.action] ? overrides[call.action]!(call, own) : own(call);
    },
  };
  return {
    calls,
    actions: () => calls.map((c) => c.action),
    received: () => Buffer.concat(chunks),
  };
}

const failure = (p: Promise<unknown>) =>
  p.then(
    () => 'resolved',
    (e: unknown) => (e instanceof Error ? e.message : `not an Error: ${String(e)}`),
  );

beforeEach(() => {
  g.__MIRL_PACKAGED_RELEASE__ = RELEASE;
  g.__MIRL_NATIVE_EXPORT__ = true;
});
afterEach(() => {
  delete g.__MIRL_PACKAGED_RELEASE__;
  delete g.__MIRL_NATIVE_EXPORT__;
  delete g.__MIRL_HOST__;
});

describe('native transfer', () => {
  it.each([
    [1, [0]],
    [EXPORT_CHUNK_BYTES, [0]],
    [EXPORT_CHUNK_BYTES + 1, [0, EXPORT_CHUNK_BYTES]],
    [2 * EXPORT_CHUNK_BYTES + 3, [0, EXPORT_CHUNK_BYTES, 2 * EXPORT_CHUNK_BYTES]],
  ])('sends %d bytes as appends at %j, in order, under one request id', async (size, offsets) => {
    const host = installHost();
    const bytes = bytesOf(size);
    expect(await saveFile(bytes, 'application/octet-stream', 'manuscrit.mirl')).toBe(true);

    expect(host.actions()).toEqual(['begin', ...offsets.map(() => 'append'), 'finish']);
    const [begin, ...rest] = host.calls;
    expect(begin.record).toEqual({
      requestId: expect.toSatisfy(isUuidV4),
      filename: 'manuscrit.mirl',
      mimeType: 'application/octet-stream',
      bytes: size,
      sha256: sha256(bytes),
    });
    expect(Object.keys(begin.record)).toEqual(['requestId', 'filename', 'mimeType', 'bytes', 'sha256']);
    const appends = rest.slice(0, -1);
    expect(appends.map((c) => Object.keys(c.record))).toEqual(offsets.map(() => ['requestId', 'offset', 'data']));
    expect(appends.map((c) => c.record.offset)).toEqual(offsets);
    expect(appends.map((c) => Buffer.from(c.record.data, 'base64').length)).toEqual(
      offsets.map((o) => Math.min(EXPORT_CHUNK_BYTES, size - o)),
    );
    // Standard, padded alphabet; a full chunk stays under the host's 350000-byte body limit.
    for (const c of appends) expect(c.record.data).toMatch(/^[A-Za-z0-9+/]*={0,2}$/);
    expect(rest.at(-1)!.record).toEqual({ requestId: begin.record.requestId });
    expect(new Set(host.calls.map((c) => c.record.requestId)).size).toBe(1);
    expect(Buffer.compare(host.received(), Buffer.from(bytes))).toBe(0);
  });

  it.each([
    ['text, as UTF-8', 'L’été\n', Buffer.from('L’été\n', 'utf8')],
    ['a blob', new Blob([new Uint8Array([1, 2, 3])]), Buffer.from([1, 2, 3])],
    ['a view into a larger buffer', new Uint8Array([9, 8, 7, 6]).subarray(1, 3), Buffer.from([8, 7])],
  ])('carries %s byte for byte', async (_, data, expected) => {
    const host = installHost();
    expect(await saveFile(data, 'text/plain;charset=utf-8', 'notes.txt')).toBe(true);
    expect(host.calls[0].record.bytes).toBe(expected.length);
    expect(Buffer.compare(host.received(), expected)).toBe(0);
  });

  it('answers false when the host did not store the file, and a new id per transfer', async () => {
    const host = installHost({ finish: () => ({ saved: false }) });
    expect(await saveFile('a', 'text/plain', 'a.txt')).toBe(false);
    expect(await saveFile('a', 'text/plain', 'a.txt')).toBe(false);
    const ids = host.calls.filter((c) => c.action === 'begin').map((c) => c.record.requestId);
    expect(ids[0]).not.toBe(ids[1]);
  });

  it('refuses names, media types and sizes outside the rules before asking the host', async () => {
    const host = installHost();
    const cases: [Uint8Array | Blob, string, string][] = [
      [bytesOf(4), 'text/plain', 'notes..txt'],
      [bytesOf(4), 'text/plain', 'notes.TXT'],
      [bytesOf(4), 'text/plain', 'notes.pdf'],
      [bytesOf(4), '', 'notes.txt'],
      [bytesOf(4), 'text/plain; name="é"', 'notes.txt'],
      [new Uint8Array(0), 'text/plain', 'notes.txt'],
      [new Blob([new Uint8Array(MAX_EXPORT_BYTES + 1)]), 'application/octet-stream', 'big.mirl'],
    ];
    for (const [data, type, name] of cases) {
      expect(await failure(saveFile(data, type, name)), `${type} ${name}`).toBe(ExportCode.limit);
    }
    expect(host.calls).toEqual([]);
  });

  it.each([
    ['the flag is on outside packaged mode', () => delete g.__MIRL_PACKAGED_RELEASE__],
    ['the release id is not 64 lower-case hex digits', () => (g.__MIRL_PACKAGED_RELEASE__ = RELEASE.toUpperCase())],
    ['there is no bridge', () => delete g.__MIRL_HOST__],
    ['the bridge has no invoke', () => (g.__MIRL_HOST__ = { invoke: 'file_export_request' })],
  ])('fails with the host code when %s', async (_, change) => {
    const host = installHost();
    change();
    expect(await failure(saveFile('a', 'text/plain', 'a.txt'))).toBe(ExportCode.host);
    expect(host.calls).toEqual([]);
  });

  it('runs one transfer at a time and frees the page after success and failure', async () => {
    let release!: () => void;
    const held = new Promise<void>((r) => (release = r));
    const host = installHost({
      begin: async (call, honest) => {
        await held;
        return honest(call);
      },
    });
    const first = saveFile('a', 'text/plain', 'a.txt');
    await vi.waitFor(() => expect(host.actions()).toEqual(['begin']));
    expect(await failure(saveFile('b', 'text/plain', 'b.txt'))).toBe(ExportCode.busy);
    // The rules are checked first: a bad name is a limit even while busy.
    expect(await failure(saveFile('b', 'text/plain', 'b.pdf'))).toBe(ExportCode.limit);
    release();
    expect(await first).toBe(true);

    installHost({
      append: () => {
        throw 'MIRL_FILE_EXPORT_FAILED';
      },
    });
    expect(await failure(saveFile('c', 'text/plain', 'c.txt'))).toBe('MIRL_FILE_EXPORT_FAILED');
    installHost();
    expect(await saveFile('d', 'text/plain', 'd.txt')).toBe(true);
  });

  it('passes on a host refusal and still cancels, ignoring a refused cancel (the shipped host)', async () => {
    const refuse = () => {
      throw 'MIRL_FILE_EXPORT_FAILED';
    };
    const host = installHost({ begin: refuse, append: refuse, finish: refuse, cancel: refuse });
    expect(await failure(saveFile('a', 'text/plain', 'a.txt'))).toBe('MIRL_FILE_EXPORT_FAILED');
    expect(host.actions()).toEqual(['begin', 'cancel']);
  });

  it.each<[string, Action, unknown, Action[]]>([
    ['begin answers saved true', 'begin', { saved: true }, ['begin', 'cancel']],
    ['append answers saved true', 'append', { saved: true }, ['begin', 'append', 'cancel']],
    ['begin answers saved as text', 'begin', { saved: 'false' }, ['begin', 'cancel']],
    ['append answers an extra key', 'append', { saved: false, bytes: 1 }, ['begin', 'append', 'cancel']],
    ['append answers null', 'append', null, ['begin', 'append', 'cancel']],
    ['append answers a bare boolean', 'append', false, ['begin', 'append', 'cancel']],
    ['finish answers an empty object', 'finish', {}, ['begin', 'append', 'finish']],
    ['finish answers an array', 'finish', [true], ['begin', 'append', 'finish']],
    ['finish answers saved as a number', 'finish', { saved: 1 }, ['begin', 'append', 'finish']],
    ['finish hides saved in the prototype', 'finish', Object.create({ saved: true }), ['begin', 'append', 'finish']],
  ])('fails with the receipt code when %s', async (_, action, answer, expected) => {
    const host = installHost({ [action]: () => answer });
    expect(await failure(saveFile('a', 'text/plain', 'a.txt'))).toBe(ExportCode.receipt);
    expect(host.actions()).toEqual(expected);
  });
});

describe('native transfer cancellation', () => {
  const twoChunks = bytesOf(EXPORT_CHUNK_BYTES + 1);

  it('answers false and sends nothing when aborted before or while the digest is computed', async () => {
    const host = installHost();
    const before = new AbortController();
    before.abort();
    expect(await saveFile(twoChunks, 'text/plain', 'a.txt', before.signal)).toBe(false);
    const during = new AbortController();
    const pending = saveFile(twoChunks, 'text/plain', 'a.txt', during.signal);
    during.abort();
    expect(await pending).toBe(false);
    expect(host.calls).toEqual([]);
  });

  it.each<[string, Action, Action[], boolean]>([
    ['during begin', 'begin', ['begin', 'cancel'], false],
    ['during the first append', 'append', ['begin', 'append', 'cancel'], false],
    ['during finish, even when it stored the file', 'finish', ['begin', 'append', 'append', 'finish', 'cancel'], true],
  ])('aborting %s answers false and cancels once', async (_, during, expected, finishSaves) => {
    const controller = new AbortController();
    const host = installHost({
      [during]: () => {
        controller.abort();
        return { saved: during === 'finish' && finishSaves };
      },
    });
    expect(await saveFile(twoChunks, 'text/plain', 'a.txt', controller.signal)).toBe(false);
    // The cancel goes out as soon as the abort happens, before the pending call answers.
    expect(host.actions()).toEqual(expected);
    expect(host.calls.at(-1)!.record).toEqual({ requestId: host.calls[0].record.requestId });
  });

  it.each<[string, Handler, string | boolean]>([
    ['a refused cancel is ignored', () => Promise.reject('MIRL_FILE_EXPORT_FAILED'), false],
    ['a cancel answering saved true is a receipt fault', () => ({ saved: true }), ExportCode.receipt],
    ['a malformed cancel receipt is a receipt fault', () => ({}), ExportCode.receipt],
  ])('%s', async (_, cancel, expected) => {
    const controller = new AbortController();
    installHost({
      append: () => {
        controller.abort();
        return { saved: false };
      },
      cancel,
    });
    const outcome = saveFile(twoChunks, 'text/plain', 'a.txt', controller.signal);
    expect(typeof expected === 'boolean' ? await outcome : await failure(outcome)).toBe(expected);
  });

  it('keeps the first failure when the cancel after it also fails', async () => {
    const host = installHost({
      append: () => Promise.reject('MIRL_FILE_EXPORT_FAILED'),
      cancel: () => ({ saved: true }),
    });
    expect(await failure(saveFile(twoChunks, 'text/plain', 'a.txt'))).toBe('MIRL_FILE_EXPORT_FAILED');
    expect(host.actions()).toEqual(['begin', 'append', 'cancel']);
  });

  it('sends no cancel for an abort after finish answered', async () => {
    const controller = new AbortController();
    const host = installHost();
    expect(await saveFile('a', 'text/plain', 'a.txt', controller.signal)).toBe(true);
    controller.abort();
    expect(host.actions()).toEqual(['begin', 'append', 'finish']);
  });
});
