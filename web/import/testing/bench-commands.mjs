/** Node-side commands of the import benchmark: the manuscript files and the peers, timed where they run. */
import mammoth from 'mammoth';
import { pandocDocx, pandocPlainText } from './writers.mjs';

const WORDS = ['le', 'vent', 'tournait', 'sur', 'la', 'lande', 'où', 'Élodie', 'marchait', 'seule', 'vers', 'l’été', 'déjà',
  'brûlé', 'des', 'collines', '«', 'écoute', '»', 'dit-elle', 'puis', 'rien', 'ne', 'bougea', 'plus', 'jusqu’au', 'soir'];

/** About `characters` characters of prose, in chapters of ten scenes of paragraphs. @returns {string} */
function manuscript(characters, chapterMark, sceneMark) {
  let seed = 7;
  const word = () => WORDS[(seed = (seed * 1103515245 + 12345) % 2147483648) % WORDS.length];
  const out = [];
  let size = 0;
  for (let c = 1; size < characters; c++) {
    out.push(`${chapterMark} Chapitre ${c}`, '');
    for (let s = 1; s <= 10 && size < characters; s++) {
      out.push(`${sceneMark} Scène ${c}.${s}`, '');
      for (let n = 0; n < 8 && size < characters; n++) {
        let paragraph = '';
        while (paragraph.length < 600) paragraph += word() + ' ';
        paragraph = paragraph.trim() + '.';
        out.push(paragraph, '');
        size += paragraph.length + 1;
      }
    }
  }
  return out.join('\n');
}

const base64 = (bytes) => Buffer.from(bytes).toString('base64');
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function timed(runs, work) {
  const times = [];
  let result;
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    result = await work();
    times.push(performance.now() - t0);
  }
  return { ms: median(times), result };
}

/** Registered by the benchmark's own vitest configuration. */
export const benchCommands = {
  /** A pandoc .docx of a manuscript of about `characters` characters, as base64. */
  benchDocx: async (_context, characters) =>
    base64(await pandocDocx(`---\ntitle: Banc d’essai\n---\n\n${manuscript(characters, '#', '##')}`)),
  /**
   * A Markdown manuscript of about `characters` characters in our heading
   * layout; `ascii` keeps it to one byte a character, so that 8 M characters
   * still fit under the file size limit.
   */
  benchMarkdown: (_context, characters, ascii = false) => {
    const text = `# Banc d’essai\n\n${manuscript(characters, '##', '###')}`;
    return ascii ? text.normalize('NFD').replace(/[\u0300-\u036f]/g, '').replace(/[’«»]/g, "'") : text;
  },
  /** Median times of pandoc reading the .docx to plain text and of mammoth's raw text extraction. */
  benchPeers: async (_context, b64, runs) => {
    const bytes = Buffer.from(b64, 'base64');
    const pandoc = await timed(runs, () => pandocPlainText(bytes));
    const mammothRun = await timed(runs, () => mammoth.extractRawText({ buffer: bytes }));
    return { pandocMs: pandoc.ms, pandocCharacters: pandoc.result.length, mammothMs: mammothRun.ms, mammothCharacters: mammothRun.result.value.length };
  },
};
