// Word files from independent writers, read as the page reads them: in the real worker.
import { readImportFile } from './read-import-file';
import { libreOfficeDocx, pandocDocx } from './testing/browser-commands';

const startWorker = () => new Worker(new URL('../workers/import.ts', import.meta.url), { type: 'module' });
const file = (bytes: Uint8Array, name: string) => new File([bytes as Uint8Array<ArrayBuffer>], name);
const read = (bytes: Uint8Array, name = 'Le Livre.docx', signal?: AbortSignal) => readImportFile(file(bytes, name), signal, { startWorker });
const outcome = (promise: Promise<unknown>) => promise.then(() => 'accepted', (e: Error) => e.message);

// Title from the metadata block (the Title style), chapters as level-1 and
// scenes as level-2 headings, as Word users lay out a manuscript.
const MANUSCRIPT = `---
title: Le Livre d’Élodie
---

# Chapitre premier

## L’arrivée

« Bonjour », dit-elle en posant sa valise 😀.

Le soleil d’août brûlait la place ; personne ne répondit.

## La nuit

Une fenêtre s’alluma, puis deux.

# Chapitre deux — Retour

## Matin

Dernier paragraphe, avec des accents : éàüçœ.
`;

const EXPECTED = {
  title: 'Le Livre d’Élodie',
  chapters: [
    {
      title: 'Chapitre premier',
      scenes: [
        { title: 'L’arrivée', text: '« Bonjour », dit-elle en posant sa valise 😀.\nLe soleil d’août brûlait la place ; personne ne répondit.' },
        { title: 'La nuit', text: 'Une fenêtre s’alluma, puis deux.' },
      ],
    },
    { title: 'Chapitre deux — Retour', scenes: [{ title: 'Matin', text: 'Dernier paragraphe, avec des accents : éàüçœ.' }] },
  ],
};

const UNSUPPORTED = {
  table: 'Avant.\n\n| Nom | Âge |\n|-----|-----|\n| Léa | 12 |\n\nAprès.\n',
  footnote: 'Une phrase avec une note.[^1]\n\n[^1]: La note.\n',
  image: 'Avant.\n\n![Un point](pixel.png)\n\nAprès.\n',
  list: 'Avant.\n\n1. premier\n2. second\n\nAprès.\n',
};

let office: Record<string, Uint8Array>;
beforeAll(async () => {
  office = await libreOfficeDocx({ manuscript: MANUSCRIPT, ...UNSUPPORTED });
}, 180_000);

test('pandoc and LibreOffice files give the same title, chapters, scenes and paragraphs', async () => {
  expect(await read(await pandocDocx(MANUSCRIPT))).toEqual(EXPECTED);
  expect(await read(office.manuscript)).toEqual(EXPECTED);
});

test.each(Object.keys(UNSUPPORTED))('a LibreOffice file holding a %s is refused as unsupported', async (name) => {
  expect(await outcome(read(office[name]))).toBe('MIRL_IMPORT_UNSUPPORTED');
});

test('the same contents from pandoc are refused too', async () => {
  for (const markdown of Object.values(UNSUPPORTED)) expect(await outcome(read(await pandocDocx(markdown)))).toBe('MIRL_IMPORT_UNSUPPORTED');
});

test('the worker takes the bytes: the page keeps no copy', async () => {
  const bytes = await pandocDocx(MANUSCRIPT);
  const buffer = bytes.buffer;
  let handed: ArrayBuffer | null = null;
  const draft = await readImportFile({ name: 'a.docx', size: bytes.length, arrayBuffer: async () => (handed = buffer as ArrayBuffer) }, undefined, { startWorker });
  expect(draft.title).toBe(EXPECTED.title);
  expect(handed!.byteLength).toBe(0);
});

test('a cancelled read rejects with the cancellation and ends its worker', async () => {
  const controller = new AbortController();
  let started: Worker | null = null;
  // Cancel as soon as the worker exists: a poll could let a fast machine finish the read first.
  const reading = readImportFile(file(await pandocDocx(MANUSCRIPT), 'a.docx'), controller.signal, {
    startWorker: () => {
      started = startWorker();
      queueMicrotask(() => controller.abort());
      return started;
    },
  });
  await expect(reading).rejects.toMatchObject({ name: 'AbortError' });
  const cancelledFirst = new AbortController();
  cancelledFirst.abort();
  await expect(readImportFile(file(new Uint8Array(10), 'b.md'), cancelledFirst.signal)).rejects.toMatchObject({ name: 'AbortError' });
});

test('text files go through the same door', async () => {
  const md = new TextEncoder().encode('# Livre\n## Un\n### Début\ntexte\n## Deux\ntexte\n');
  expect((await read(md, 'livre.md')).chapters.map((c) => c.title)).toEqual(['Un', 'Deux']);
  expect(await outcome(read(new Uint8Array([0x61, 0xff]), 'latin.txt'))).toMatch(/^(?!MIRL_)/);
  expect(await outcome(read(new Uint8Array([0x61]), 'notes.rtf'))).toBe('MIRL_IMPORT_FORMAT');
  expect(await outcome(readImportFile({ name: 'gros.docx', size: 8_388_609, arrayBuffer: () => Promise.reject(new Error('read')) }))).toBe('MIRL_IMPORT_SIZE');
});
