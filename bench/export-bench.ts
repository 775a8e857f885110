// Document export figures: the largest manuscript the model lets out (8,388,608
// characters) to every format, a 2 M-character novel to Word beside pandoc making
// a Word file from the same text in Markdown, and a 120-page screenplay to the
// reading copy. Run: bench/export.sh
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { buildExport, type ExportRequest } from '../web/export';
import { longScreenplay, script } from '../web/export/fixtures';
import { layOutScreenplay } from '../web/export/screenplay';
import { appendDraft, initializeWork, readWorkView, toManuscript, toMarkdown, type ImportDraft } from '../web/model';
import { prng } from '../web/testing';
import { Y } from '../web/testing/yjs';
import { median } from './lib/stats.mjs';

const RUNS = 5;

function time<T>(runs: number, fn: () => T): { ms: number; result: T } {
  const samples: number[] = [];
  let result!: T;
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    result = fn();
    samples.push(performance.now() - start);
  }
  return { ms: median(samples), result };
}

const mb = (bytes: number) => `${(bytes / 1e6).toFixed(2)} MB`;
const row = (name: string, ms: number, out: string) => console.log(`${name.padEnd(52)} ${ms.toFixed(0).padStart(7)} ms  ${out}`);

const PARAGRAPH =
  'Il était une fois une autrice qui écrivait sans relâche, chapitre après chapitre, « jusqu’au bout de la nuit ». ' +
  'Elle relisait chaque phrase à voix haute, corrigeait une virgule, puis repartait vers la fin du livre. ';

/** A work of `chapters` × `scenes` whose characters (titles included) add up to `total`. */
function work(chapters: number, scenes: number, total: number): Y.Doc {
  const doc = new Y.Doc();
  initializeWork(doc, 'Ouvrage de mesure', 'Prologue', 'Ouverture');
  const titles = 'Ouvrage de mesure'.length + 'Prologue'.length + 'Ouverture'.length;
  const draft: ImportDraft = { title: 'Import', chapters: [] };
  let used = titles;
  for (let c = 0; c < chapters; c++) {
    const chapter = { title: `Chapitre ${c + 1}`, scenes: [] as { title: string; text: string }[] };
    used += chapter.title.length;
    for (let s = 0; s < scenes; s++) chapter.scenes.push({ title: `Scène ${c + 1}.${s + 1}`, text: '' });
    for (const s of chapter.scenes) used += s.title.length;
    draft.chapters.push(chapter);
  }
  const per = Math.floor((total - used) / (chapters * scenes));
  let left = total - used;
  const lines = (n: number) => {
    let t = '';
    while (t.length < n) t += (t ? '\n' : '') + PARAGRAPH.repeat(3);
    return t.slice(0, n);
  };
  draft.chapters.forEach((c, ci) =>
    c.scenes.forEach((s, si) => {
      const last = ci === chapters - 1 && si === scenes - 1;
      s.text = lines(last ? left : per);
      left -= s.text.length;
    }),
  );
  appendDraft(doc, draft);
  return doc;
}

function exportOf(request: ExportRequest): Uint8Array | string {
  const reply = buildExport(request);
  return 'bytes' in reply ? reply.bytes : reply.error;
}

const outcome = (r: Uint8Array | string) => (typeof r === 'string' ? `refused: ${r}` : mb(r.length));

console.log(`export benchmarks (median of ${RUNS} runs, node ${process.version})`);

// The largest manuscript.
const big = work(400, 20, 8_388_608);
const bigView = readWorkView(big);
const bigManuscript = toManuscript(bigView);
const chars =
  bigManuscript.title.length + bigManuscript.chapters.reduce((n, c) => n + c.title.length + c.scenes.reduce((k, s) => k + s.title.length + s.text.length, 0), 0);
console.log(`largest manuscript: ${bigManuscript.chapters.length} chapters, 8001 scenes, ${chars} characters`);
const md = time(RUNS, () => toMarkdown(readWorkView(big)));
row('Markdown (toMarkdown, read included)', md.ms, mb(new TextEncoder().encode(md.result).length));
for (const [name, request] of [
  ['Word, review layout', { manuscript: bigManuscript, language: 'fr', format: 'docx', layout: 'review' }],
  ['Word, reading layout', { manuscript: bigManuscript, language: 'en', format: 'docx', layout: 'reading' }],
  ['Fountain', { manuscript: bigManuscript, language: 'fr', format: 'fountain' }],
  ['reading copy (past the 20,000-line layout limit)', { manuscript: bigManuscript, language: 'fr', format: 'screenplay' }],
] as const) {
  const r = time(RUNS, () => exportOf(request));
  row(name, r.ms, outcome(r.result));
}

// A novel of 2 M characters, beside pandoc on the same text.
const novel = work(40, 10, 2_000_000);
const novelManuscript = toManuscript(readWorkView(novel));
const word = time(RUNS, () => exportOf({ manuscript: novelManuscript, language: 'fr', format: 'docx', layout: 'review' }));
row('2 M novel to Word (ours)', word.ms, outcome(word.result));
const dir = mkdtempSync(join(tmpdir(), 'mirl-export-bench-'));
try {
  const source = join(dir, 'novel.md');
  writeFileSync(source, toMarkdown(readWorkView(novel)));
  const target = join(dir, 'novel.docx');
  const pandoc = time(3, () => spawnSync('pandoc', ['-f', 'markdown', '-t', 'docx', '-o', target, source], { stdio: 'ignore' }).status);
  row('2 M novel Markdown to Word (pandoc, same machine)', pandoc.ms, pandoc.result === 0 ? mb(statSync(target).size) : 'failed');
} finally {
  rmSync(dir, { recursive: true, force: true });
}

// A 120-page screenplay.
let scenes = 100;
let text = longScreenplay(scenes, prng(5));
while (layOutScreenplay(script(text)).pages.length < 120) text = longScreenplay((scenes += 5), prng(5));
const pages = layOutScreenplay(script(text)).pages.length;
const copy = time(RUNS, () => exportOf({ manuscript: script(text), language: 'fr', format: 'screenplay' }));
row(`screenplay of ${pages} pages to the reading copy`, copy.ms, outcome(copy.result));
