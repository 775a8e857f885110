// Real readers open what we write: LibreOffice and pandoc read the Word file,
// fountain-js the Fountain file, and Chromium prints the reading copy.
import { execFile } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { Fountain } from 'fountain-js';
import { chromiumArgs, chromiumPath } from '../../tests/e2e/lib/chromium.mjs';
import { EXAMPLE_TEXT } from '../library/examples/screenplay-text';
import type { Manuscript } from '../model';
import { prng } from '../testing';
import { buildExport } from './build';
import { longScreenplay, script } from './fixtures';
import { layOutScreenplay, readScreenplay, type BlockLine, type Item } from './screenplay';
import type { ExportRequest } from './types';

const run = promisify(execFile);
const dir = mkdtempSync(join(tmpdir(), 'mirl-export-readers-'));
afterAll(() => rmSync(dir, { recursive: true, force: true }));

function exported(request: ExportRequest): Uint8Array {
  const reply = buildExport(request);
  if (!('bytes' in reply)) throw new Error(reply.error);
  return reply.bytes;
}

const words = (s: string) => s.replace(/\s+/gu, ' ').trim();

const NOVEL: Manuscript = {
  title: 'Le «\u00a0Roman\u00a0» : tome 1',
  series: { kind: 'series', seasons: ['Saison 1'] },
  chapters: [
    {
      title: 'Saison 1 — Chapitre I',
      scenes: [
        { title: 'L’arrivée', text: 'Elle arrive à l’aube, « enfin », dit-elle.\n\nUn café ☕ et un 👩‍💻 au travail.\tPuis : 5 < 6 & 7 > 3.' },
        { title: 'Scène 2', text: 'Ça commence. Ωmega, naïve, cœur, über.\nDeuxième ligne.' },
      ],
    },
    { title: 'Chapitre II', scenes: [{ title: 'Fin', text: 'Le dernier mot 😀.' }] },
  ],
};

// What every reader should find, paragraph by paragraph.
const NOVEL_LINES = [
  NOVEL.title,
  ...NOVEL.chapters.flatMap((c) => [c.title, ...c.scenes.flatMap((s) => [s.title, ...s.text.split('\n')])]),
]
  .map(words)
  .filter(Boolean);

describe('Word files', () => {
  const layouts = [
    { name: 'review-fr', language: 'fr', layout: 'review', width: 11906, height: 16838, lang: ['fr', 'FR'] },
    { name: 'review-en', language: 'en', layout: 'review', width: 12240, height: 15840, lang: ['en', 'US'] },
    { name: 'reading-fr', language: 'fr', layout: 'reading', width: 8391, height: 11906, lang: ['fr', 'FR'] },
    { name: 'reading-en', language: 'en', layout: 'reading', width: 8391, height: 11906, lang: ['en', 'US'] },
  ] as const;
  const files = layouts.map((l) => {
    const path = join(dir, `${l.name}.docx`);
    writeFileSync(path, exported({ manuscript: NOVEL, language: l.language, format: 'docx', layout: l.layout }));
    return path;
  });

  // One profile for this file's conversions, so parallel test runs never share one.
  const soffice = (filter: string) =>
    run('soffice', [`-env:UserInstallation=file://${join(dir, 'profile')}`, '--headless', '--convert-to', filter, '--outdir', join(dir, 'out'), ...files], {
      timeout: 120_000,
    });

  test('LibreOffice reads back every paragraph, with the titles as headings', async () => {
    await soffice('txt:Text (encoded):UTF8');
    for (const l of layouts) {
      const text = readFileSync(join(dir, 'out', `${l.name}.txt`), 'utf8').replace(/^\ufeff/, '');
      expect(text.split(/\r?\n/).map(words).filter(Boolean)).toEqual(NOVEL_LINES);
    }
    await soffice('fodt');
    for (const l of layouts) {
      const xml = readFileSync(join(dir, 'out', `${l.name}.fodt`), 'utf8');
      const headings = [...xml.matchAll(/<text:h [^>]*text:outline-level="(\d)"[^>]*>([^<]*)/g)].map((m) => `${m[1]} ${m[2]}`);
      expect(headings).toEqual(['1 Saison 1 — Chapitre I', '2 L’arrivée', '2 Scène 2', '1 Chapitre II', '2 Fin']);

      const size = /fo:page-width="([\d.]+)in" fo:page-height="([\d.]+)in"/.exec(xml);
      expect(size, l.name).not.toBeNull();
      const twips = (inches: string) => Math.round(Number(inches) * 1440);
      expect([twips(size![1]), twips(size![2])]).toEqual([l.width, l.height]);
      const language = /<style:default-style style:family="paragraph">[\s\S]*?fo:language="(\w+)" fo:country="(\w+)"/.exec(xml);
      expect(language?.slice(1)).toEqual([...l.lang]);
    }
  }, 180_000);

  test('pandoc reads back the title, the heading levels and every paragraph', async () => {
    const { stdout } = await run('pandoc', ['-f', 'docx', '-t', 'json', files[0]], { maxBuffer: 64 << 20 });
    const ast = JSON.parse(stdout) as { meta: Record<string, { c: unknown }>; blocks: { t: string; c: unknown }[] };
    const inline = (nodes: unknown): string =>
      (nodes as { t: string; c?: unknown }[])
        .map((n) => (n.t === 'Str' ? (n.c as string) : n.t === 'Space' || n.t === 'SoftBreak' ? ' ' : inline(Array.isArray(n.c) ? n.c.at(-1) : [])))
        .join('');
    const blocks = ast.blocks.map((b) =>
      b.t === 'Header' ? `h${(b.c as unknown[])[0]} ${inline((b.c as unknown[])[2])}` : words(inline(b.c)),
    );
    expect(words(inline(ast.meta.title.c))).toBe(NOVEL_LINES[0]);
    expect(blocks.map((b) => b.replace(/^h\d /, ''))).toEqual(NOVEL_LINES.slice(1));
    expect(blocks.filter((b) => /^h\d/.test(b)).map((b) => b.slice(0, 2))).toEqual(['h1', 'h2', 'h2', 'h1', 'h2']);
  }, 60_000);
});

describe('Fountain files', () => {
  test('fountain-js finds our scene headings, cues and dialogue', () => {
    const text = `${EXAMPLE_TEXT}\n\n.FLASHBACK #12#\n\n@McCARTHY\n(bas)\nOui.\n\n\u00c9LODIE\nÇa va ?`;
    const m = script(text, 'The Last Crossing');
    const file = new TextDecoder().decode(exported({ manuscript: m, language: 'fr', format: 'fountain' }));
    const tokens = new Fountain().parse(file, true).tokens;
    const theirs = tokens
      .filter((t) => ['scene_heading', 'character', 'dialogue'].includes(t.type))
      .map((t) => `${t.type === 'scene_heading' ? 'heading' : t.type}|${words(t.text ?? '')}`);

    const ours: string[] = [];
    const add = (lines: BlockLine[]) => {
      for (const l of lines) {
        if (l === 'page-break' || !['heading', 'character', 'dialogue'].includes(l.kind)) continue;
        ours.push(`${l.kind}|${words(l.text.text)}`);
      }
    };
    for (const item of readScreenplay(m).items as Item[]) {
      if (item.type === 'block') add(item.lines);
      else if (item.type === 'dual') add([...item.left, ...item.right]);
    }
    // fountain-js keeps the marks Fountain readers print differently; compare the words.
    const plain = (s: string) => s.replace(/[*_]/g, '').replace(/\s*\^$/, '').replace(/ #[^#]+#$/, '');
    expect(theirs.map(plain)).toEqual(ours.map(plain));
    expect(ours.length).toBeGreaterThan(40);
  });
});

describe('the reading copy in print', () => {
  const { chromium } = createRequire(import.meta.url)('playwright-core') as typeof import('playwright-core');

  test('Chromium prints as many Letter pages as we laid out', async () => {
    const browser = await chromium.launch({ executablePath: chromiumPath(), headless: true, args: chromiumArgs({ loopbackOnly: true }) });
    try {
      const page = await browser.newPage();
      for (const text of [EXAMPLE_TEXT, longScreenplay(30, prng(7))]) {
        const m = script(text);
        const expected = 1 + layOutScreenplay(m).pages.length;
        await page.setContent(new TextDecoder().decode(exported({ manuscript: m, language: 'fr', format: 'screenplay' })));
        // A fixed-height page would still print as one sheet with lines running into its margin: check they fit.
        await page.emulateMedia({ media: 'print' });
        const overflowing = await page.$$eval('section', (all) =>
          all.filter((s) => {
            const limit = s.getBoundingClientRect().bottom - parseFloat(getComputedStyle(s).paddingBottom);
            return Array.from(s.children).some(
              (c) => getComputedStyle(c).position !== 'absolute' && c.getBoundingClientRect().bottom > limit + 0.5,
            );
          }).length,
        );
        expect(overflowing).toBe(0);
        const pdf = Buffer.from(await page.pdf({ preferCSSPageSize: true })).toString('latin1');
        const counts = [...pdf.matchAll(/\/Count (\d+)/g)].map((c) => Number(c[1]));
        expect(Math.max(...counts)).toBe(expected);
        const size = /\/MediaBox \[0 0 ([\d.]+) ([\d.]+)\]/.exec(pdf);
        expect(size?.slice(1).map(Number)).toEqual([612, 792]);
      }
    } finally {
      await browser.close();
    }
  }, 120_000);
});
