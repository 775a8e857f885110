import { manuscriptOf } from './fixtures';
import { runExport, type RunExportOptions } from './run';

// The real worker, watched so the tests see it end.
function watched(url: URL | string = new URL('../workers/export.ts', import.meta.url)) {
  const state = { terminated: 0 };
  const options: RunExportOptions = {
    createWorker: () => {
      const worker = new Worker(url, { type: 'module' });
      const terminate = worker.terminate.bind(worker);
      worker.terminate = () => {
        state.terminated++;
        terminate();
      };
      return worker;
    },
  };
  return { state, options };
}

const scriptWorker = (source: string) => URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
const outcome = (p: Promise<unknown>) =>
  p.then(
    () => 'ok',
    (e: Error) => (e.name === 'AbortError' ? 'AbortError' : e.message),
  );

test('the worker builds each format and hands the file over', async () => {
  const m = manuscriptOf({ 'Chapitre I': ['EXT. PONT - JOUR\n\nJEAN\nBonjour.'] });
  const { state, options } = watched();
  const docx = await runExport(m, 'fr', undefined, 'docx', 'reading', options);
  expect([docx[0], docx[1], docx.length > 1000]).toEqual([0x50, 0x4b, true]);
  const fountain = await runExport(m, 'en', undefined, 'fountain', undefined, options);
  expect(new TextDecoder().decode(fountain).startsWith('Title: Le Pont\n\n# Chapitre I')).toBe(true);
  const copy = await runExport(m, 'en', undefined, 'screenplay', undefined, options);
  expect(new TextDecoder().decode(copy)).toContain('<html lang="en">');
  expect(state.terminated).toBe(3);
});

test('codes the page shows are passed on, the others end as a failure', async () => {
  const { options } = watched();
  expect(await outcome(runExport(manuscriptOf({ C: ['a\u000bb'] }), 'fr', undefined, 'docx', 'review', options))).toBe(
    'MIRL_EXPORT_CHARACTERS',
  );
  expect(await outcome(runExport(manuscriptOf({ C: ['[[ note'] }), 'fr', undefined, 'screenplay', undefined, options))).toBe(
    'MIRL_SCREENPLAY_SYNTAX',
  );
  const series = { ...manuscriptOf({ C: ['x'] }), series: { kind: 'series' as const, seasons: [''] } };
  expect(await outcome(runExport(series, 'fr', undefined, 'fountain', undefined, options))).toBe('MIRL_EXPORT_FAILED');
});

test('cancelling ends the worker at once', async () => {
  const { state, options } = watched(scriptWorker('self.onmessage = () => {};'));
  const controller = new AbortController();
  const running = outcome(runExport(manuscriptOf({ C: ['x'] }), 'fr', controller.signal, 'fountain', undefined, options));
  controller.abort();
  expect(await running).toBe('AbortError');
  expect(state.terminated).toBe(1);
  expect(await outcome(runExport(manuscriptOf({ C: ['x'] }), 'fr', controller.signal, 'fountain', undefined, options))).toBe('AbortError');
});

test.each([
  ['a worker that never answers', 'self.onmessage = () => {};'],
  ['a worker that fails', 'self.onmessage = () => { throw new Error("boom"); };'],
  ['a worker that answers a plain array', 'self.onmessage = () => postMessage({ bytes: [80, 75] });'],
  ['a worker that answers twice the members', 'self.onmessage = () => postMessage({ bytes: new Uint8Array(40), error: "MIRL_EXPORT_LIMIT" });'],
])('%s ends as a failure', async (_, source) => {
  const { state, options } = watched(scriptWorker(source));
  expect(await outcome(runExport(manuscriptOf({ C: ['x'] }), 'fr', undefined, 'docx', 'review', { ...options, timeoutMs: 300 }))).toBe(
    'MIRL_EXPORT_FAILED',
  );
  expect(state.terminated).toBe(1);
});
