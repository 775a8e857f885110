import { answerWordRequest, checkWordReply } from './zip';
import { readWordPartsInWorker } from './worker-client';
import { docx, documentXml, p } from './testing/docx';

/** A stand-in worker: records what it is sent, replies when the test says. */
class FakeWorker {
  onmessage: ((e: MessageEvent) => void) | null = null;
  onerror: ((e: ErrorEvent) => void) | null = null;
  onmessageerror: (() => void) | null = null;
  sent: unknown[] = [];
  terminated = false;
  postMessage(data: unknown, transfer: Transferable[]) {
    this.sent.push(data);
    // A real transfer detaches the buffer; structuredClone does the same here.
    structuredClone(data, { transfer });
  }
  terminate() {
    this.terminated = true;
  }
  reply(data: unknown) {
    this.onmessage?.({ data } as MessageEvent);
  }
}

function start() {
  const worker = new FakeWorker();
  return { worker, make: () => worker as unknown as Worker };
}
const outcome = (promise: Promise<unknown>) => promise.then(() => 'accepted', (e: Error) => e.message);
const parts = { document: '<d/>', styles: '', numbering: '' };

test('the bytes are handed over and the worker ends after its reply', async () => {
  const { worker, make } = start();
  const bytes = new Uint8Array([1, 2, 3]);
  const reading = readWordPartsInWorker(bytes, undefined, make);
  expect(bytes.byteLength).toBe(0);
  worker.reply({ parts });
  expect(await reading).toEqual(parts);
  expect(worker.terminated).toBe(true);
});

test.each<[string, unknown, string]>([
  ['the size code passes', { error: 'MIRL_IMPORT_SIZE' }, 'MIRL_IMPORT_SIZE'],
  ['the browser code passes', { error: 'MIRL_IMPORT_BROWSER' }, 'MIRL_IMPORT_BROWSER'],
  ['the unsupported code becomes content', { error: 'MIRL_IMPORT_UNSUPPORTED' }, 'MIRL_IMPORT_CONTENT'],
  ['any other error becomes content', { error: 'boom' }, 'MIRL_IMPORT_CONTENT'],
  ['an error beside parts', { error: 'MIRL_IMPORT_SIZE', parts }, 'MIRL_IMPORT_CONTENT'],
  ['a missing part', { parts: { document: '<d/>', styles: '' } }, 'MIRL_IMPORT_CONTENT'],
  ['an extra part', { parts: { ...parts, settings: '' } }, 'MIRL_IMPORT_CONTENT'],
  ['a part that is not text', { parts: { ...parts, styles: 5 } }, 'MIRL_IMPORT_CONTENT'],
  ['a part over 8,388,608 characters', { parts: { ...parts, document: 'x'.repeat(8_388_609) } }, 'MIRL_IMPORT_CONTENT'],
  ['parts as an array', { parts: ['<d/>', '', ''] }, 'MIRL_IMPORT_CONTENT'],
  ['no record at all', 'parts', 'MIRL_IMPORT_CONTENT'],
  ['null', null, 'MIRL_IMPORT_CONTENT'],
])('reply: %s', async (_, reply, expected) => {
  expect(await outcome(Promise.resolve().then(() => checkWordReply(reply)))).toBe(expected);
});

describe('with fake timers', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  test('a worker that never answers is ended after 30 seconds', async () => {
    const { worker, make } = start();
    const reading = outcome(readWordPartsInWorker(new Uint8Array(1), undefined, make));
    await vi.advanceTimersByTimeAsync(29_999);
    expect(worker.terminated).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(await reading).toBe('MIRL_IMPORT_CONTENT');
    expect(worker.terminated).toBe(true);
  });
});

test.each([
  ['a crash', (w: FakeWorker) => w.onerror?.({ preventDefault() {} } as ErrorEvent), 'MIRL_IMPORT_CONTENT'],
  ['an unreadable message', (w: FakeWorker) => w.onmessageerror?.(), 'MIRL_IMPORT_CONTENT'],
])('%s ends the read', async (_, happen, expected) => {
  const { worker, make } = start();
  const reading = outcome(readWordPartsInWorker(new Uint8Array(1), undefined, make));
  happen(worker);
  expect(await reading).toBe(expected);
  expect(worker.terminated).toBe(true);
});

test('a cancellation ends the worker and drops a later reply', async () => {
  const { worker, make } = start();
  const controller = new AbortController();
  const reading = readWordPartsInWorker(new Uint8Array(1), controller.signal, make);
  controller.abort();
  await expect(reading).rejects.toMatchObject({ name: 'AbortError' });
  expect(worker.terminated).toBe(true);
  expect(worker.onmessage).toBeNull();
});

describe('the worker side', () => {
  test.each<[string, unknown]>([
    ['no request', undefined],
    ['bytes that are text', { bytes: 'PK' }],
    ['an extra member', { bytes: new Uint8Array(0), more: 1 }],
    ['an array', [new Uint8Array(0)]],
  ])('%s is content', async (_, request) => {
    expect(await answerWordRequest(request)).toEqual({ error: 'MIRL_IMPORT_CONTENT' });
  });

  test('a Word file gives its parts, as a buffer or a view', async () => {
    const bytes = await docx({ document: documentXml(p('x')) });
    expect(await answerWordRequest({ bytes })).toEqual({ parts: { document: documentXml(p('x')), styles: '', numbering: '' } });
    expect(await answerWordRequest({ bytes: bytes.slice().buffer })).toMatchObject({ parts: { styles: '' } });
    expect(await answerWordRequest({ bytes: new Uint8Array(8_388_609) })).toEqual({ error: 'MIRL_IMPORT_SIZE' });
  });
});
