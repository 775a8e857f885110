// Seeded mutations of real Word files against the ZIP reader: flipped bytes,
// forged sizes and offsets, cut and grown archives, bombs. Every input either
// gives back exactly the parts that were written or fails with an import code.
import { deflateRawSync } from 'node:zlib';
import { fuzz, fuzzIterations } from '../../testing';
import { ImportCode } from '../errors';
import { readWordParts } from './word-parts';
import { HEADING_STYLES, docx, documentXml, p, stylesXml } from '../testing/docx';
import { pandocDocx } from '../testing/writers.mjs';

const CODES: string[] = Object.values(ImportCode);
const ITERATIONS = fuzzIterations(1500);

test('mutated Word archives are read exactly or refused with a code', { timeout: 60_000 + ITERATIONS * 20 }, async () => {
  const small = await docx({ document: documentXml(p('Un', 'Heading1') + p('Texte « accentué » 😀')), styles: stylesXml(HEADING_STYLES) });
  const stored = await docx({ document: documentXml(p('stocké')) }, [{ name: 'media/a.bin', data: new Uint8Array(64), method: 0 }]);
  const bomb = await docx({ document: documentXml(p('x')) }, [
    { name: 'word/numbering.xml', data: new Uint8Array(4096), compressed: new Uint8Array(deflateRawSync(Buffer.alloc(16 * 1024 * 1024))) },
  ]);
  const real = await pandocDocx('---\ntitle: Essai\n---\n\n# Un\n\n## Scène\n\nUn paragraphe.\n\nUn autre, avec des accents : é à ç.\n');
  const seeds = [small, stored, bomb, real];
  const known = new Set<string>(['']);
  for (const seed of seeds) {
    try {
      const parts = await readWordParts(seed);
      for (const text of Object.values(parts)) known.add(text);
    } catch {
      /* the bomb seed is refused as written */
    }
  }
  await fuzz(seeds, ITERATIONS, async (input) => {
    let parts;
    try {
      parts = await readWordParts(input);
    } catch (e) {
      if (!(e instanceof Error) || !CODES.includes(e.message)) throw new Error(`unexpected failure: ${String(e)}`);
      return;
    }
    for (const [name, text] of Object.entries(parts)) {
      if (!known.has(text)) throw new Error(`accepted a ${name} part that was never written`);
    }
  });
});
