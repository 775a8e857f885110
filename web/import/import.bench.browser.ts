// Import figures in real Chromium beside pandoc and mammoth; prints them, asserts nothing about time.
// Run from web/: npx vitest run --config import/import.bench.config.ts
import { commands } from 'vitest/browser';
import { readImportFile } from './read-import-file';
import { readWordPartsInWorker } from './worker-client';
import { wordDraft } from './word-document';

declare module 'vitest/browser' {
  interface BrowserCommands {
    benchDocx: (characters: number) => Promise<string>;
    benchMarkdown: (characters: number, ascii?: boolean) => Promise<string>;
    benchPeers: (docx: string, runs: number) => Promise<{ pandocMs: number; pandocCharacters: number; mammothMs: number; mammothCharacters: number }>;
  }
}

const RUNS = 7;
const startWorker = () => new Worker(new URL('../workers/import.ts', import.meta.url), { type: 'module' });
const bytesOf = (b64: string) => Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (n: number) => `${n.toFixed(0)} ms`;
const characters = (draft: { chapters: { scenes: { text: string }[] }[] }) =>
  draft.chapters.reduce((n, c) => n + c.scenes.reduce((m, s) => m + s.text.length, 0), 0);

async function timed<T>(work: () => Promise<T>): Promise<{ ms: number; result: T }> {
  const times: number[] = [];
  let result!: T;
  for (let i = 0; i < RUNS; i++) {
    const t0 = performance.now();
    result = await work();
    times.push(performance.now() - t0);
  }
  return { ms: median(times), result };
}

test('import of a 2 M-character .docx and of large .md files', async () => {
  const docxB64 = await commands.benchDocx(1_950_000);
  const docx = bytesOf(docxB64);
  const worker = await timed(() => readWordPartsInWorker(docx.slice(), undefined, startWorker));
  const parts = worker.result;
  const xml = await timed(async () => wordDraft(parts, 'Banc.docx'));
  const total = await timed(() => readImportFile(new File([docx], 'Banc.docx'), undefined, { startWorker }));
  const peers = await commands.benchPeers(docxB64, RUNS);

  const md2 = new TextEncoder().encode(await commands.benchMarkdown(1_900_000));
  const md8 = new TextEncoder().encode(await commands.benchMarkdown(7_900_000, true));
  const mdAccepted = await timed(() => readImportFile(new File([md2], 'Banc.md')));
  const mdRefused = await timed(() => readImportFile(new File([md8], 'Banc.md')).then(() => 'accepted', (e: Error) => e.message));

  const rows = [
    ['measure', 'median of ' + RUNS, 'output'],
    [`.docx, ${(docx.length / 1e6).toFixed(2)} MB: worker (unzip, inflate, CRC, decode)`, ms(worker.ms), `${(parts.document.length / 1e6).toFixed(1)} M-character document part`],
    ['.docx: XML reading on the page', ms(xml.ms), `${characters(xml.result).toLocaleString('en')} characters`],
    ['.docx: readImportFile in total', ms(total.ms), `${total.result.chapters.length} chapters`],
    ['pandoc docx → plain text (process included)', ms(peers.pandocMs), `${peers.pandocCharacters.toLocaleString('en')} characters`],
    ['mammoth extractRawText (Node)', ms(peers.mammothMs), `${peers.mammothCharacters.toLocaleString('en')} characters`],
    [`.md of ${(md2.length / 1e6).toFixed(1)} MB (2 M characters, the text limit)`, ms(mdAccepted.ms), `${mdAccepted.result.chapters.length} chapters`],
    [`.md of ${(md8.length / 1e6).toFixed(1)} MB (8 M characters, refused by the text limit)`, ms(mdRefused.ms), mdRefused.result],
  ];
  console.log('\nManuscript import (Chromium)\n' + rows.map((r) => r.join(' | ')).join('\n'));
});
