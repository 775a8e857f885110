// Seeded mutations against the Word reading as the page runs it: whole files
// mutated byte by byte, and their XML parts mutated markup by markup. Every
// input either gives a draft whose every text is text of the file, or fails
// with an import code; nothing else may escape.
import { below, fuzz, fuzzIterations, fuzzSeed, pick, prng } from '../testing';
import { ImportCode } from './errors';
import { readWordParts, type WordParts } from './zip';
import { wordDraft } from './word-document';
import { HEADING_STYLES, docx, documentXml, p, stylesXml } from './testing/docx';
import { libreOfficeDocx, pandocDocx } from './testing/browser-commands';
import type { ImportDraft } from '../model';

const CODES: string[] = Object.values(ImportCode);
const ITERATIONS = fuzzIterations(400);
const FILE = 'Essai.docx';
const MANUSCRIPT = '---\ntitle: Essai\n---\n\n# Un\n\n## Scène\n\nUn paragraphe « cité ».\n\nUn *autre*, avec [un lien](https://exemple.org).\n\n# Deux\n\nFin.\n';

const SNIPPETS = [
  '<w:p>', '</w:p>', '<w:p/>', '<w:r>', '</w:r>', '<w:t>', '</w:t>', '<w:t>inséré</w:t>', '<w:tab/>', '<w:br/>', '<w:tbl/>',
  '<w:pPr><w:pStyle w:val="Heading1"/></w:pPr>', '<w:pPr><w:pStyle w:val="Title"/></w:pPr>', '<w:pPr><w:outlineLvl w:val="1"/></w:pPr>',
  '<w:pPr><w:numPr><w:numId w:val="1"/></w:numPr></w:pPr>', '<w:rPr><w:vanish/></w:rPr>', '<w:rPr><w:rStyle w:val="Heading1"/></w:rPr>',
  '<w:body>', '</w:body>', '<!DOCTYPE x>', '&amp;', '&#0;', '&#xD800;', ']]>', '<![CDATA[x]]>', '<?pi x?>', '<!-- c -->',
  '<w:style w:type="paragraph" w:styleId="Heading1"><w:basedOn w:val="Heading1"/></w:style>', 'xmlns:w="urn:autre"',
];

/** Every run text the file holds, in order (properties hold none): a draft may only use pieces of it. */
function fileText(document: string): string {
  const doc = new DOMParser().parseFromString(document, 'application/xml');
  const ns = doc.documentElement?.namespaceURI ?? '';
  const inProperties = (e: Element) => {
    for (let a = e.parentElement; a; a = a.parentElement) if (a.namespaceURI === ns && a.localName.endsWith('Pr')) return true;
    return false;
  };
  return Array.from(doc.getElementsByTagNameNS(ns, 't'))
    .filter((t) => !inProperties(t))
    .map((t) => t.textContent ?? '')
    .join('');
}

function checkDraft(draft: ImportDraft, parts: WordParts) {
  const text = fileText(parts.document);
  const strings = [draft.title, ...draft.chapters.flatMap((c) => [c.title, ...c.scenes.flatMap((s) => [s.title, s.text])])];
  for (const s of strings) {
    for (const piece of s.split(/[\t\n\u2011\u00ad]/)) {
      const t = piece.trim();
      if (t !== '' && t !== 'Essai' && !text.includes(t)) throw new Error(`text that is not in the file: ${JSON.stringify(t.slice(0, 80))}`);
    }
  }
}

function expectCode(e: unknown) {
  if (!(e instanceof Error) || !CODES.includes(e.message)) throw new Error(`unexpected failure: ${String(e)}`);
}

function mutateMarkup(random: () => number, xml: string): string {
  let out = xml;
  for (let round = 1 + below(random, 3); round > 0; round--) {
    const tags = [...out.matchAll(/</g)].map((m) => m.index!);
    const at = tags.length ? pick(random, tags) : 0;
    switch (below(random, 4)) {
      case 0:
        out = out.slice(0, at) + pick(random, SNIPPETS) + out.slice(at);
        break;
      case 1: { // drop a stretch of markup
        const end = pick(random, tags.filter((t) => t >= at).concat(out.length));
        out = out.slice(0, at) + out.slice(end);
        break;
      }
      case 2: { // repeat a stretch, sometimes many times (depth, counts)
        const end = Math.min(out.length, at + 1 + below(random, 200));
        out = out.slice(0, end) + out.slice(at, end).repeat(1 + below(random, random() < 0.1 ? 3000 : 4)) + out.slice(end);
        break;
      }
      default: { // change one character
        const i = below(random, Math.max(1, out.length));
        out = out.slice(0, i) + String.fromCharCode(below(random, 128)) + out.slice(i + 1);
      }
    }
  }
  return out;
}

let seeds: Uint8Array[];
let partsOfSeeds: WordParts[];
beforeAll(async () => {
  const office = await libreOfficeDocx({ manuscript: MANUSCRIPT });
  seeds = [
    await pandocDocx(MANUSCRIPT),
    office.manuscript,
    await docx({ document: documentXml(p('Titre', 'Title') + p('Un', 'Heading1') + p('Texte « accentué » 😀')), styles: stylesXml(HEADING_STYLES) }),
  ];
  partsOfSeeds = await Promise.all(seeds.map(readWordParts));
}, 180_000);

test('mutated Word files give text of the file or an import code', { timeout: 60_000 + ITERATIONS * 30 }, async () => {
  await fuzz(seeds, ITERATIONS, async (input) => {
    let parts: WordParts;
    try {
      parts = await readWordParts(input);
      checkDraft(wordDraft(parts, FILE), parts);
    } catch (e) {
      expectCode(e);
    }
  });
});

test('mutated Word markup gives text of the file or an import code', { timeout: 60_000 + ITERATIONS * 30 }, () => {
  const seed = fuzzSeed(1);
  const random = prng(seed);
  for (let i = 0; i < ITERATIONS; i++) {
    const base = pick(random, partsOfSeeds);
    const parts = { ...base };
    const which = pick(random, ['document', 'document', 'document', 'styles', 'numbering'] as const);
    parts[which] = mutateMarkup(random, parts[which]);
    try {
      try {
        checkDraft(wordDraft(parts, FILE), parts);
      } catch (e) {
        expectCode(e);
      }
    } catch (e) {
      throw new Error(`fuzz seed ${seed}, iteration ${i}: ${(e as Error).message}`);
    }
  }
});
