import { EXAMPLE_TEXT } from '../library/examples/screenplay-text';
import { fuzz, fuzzIterations, fuzzSeed, pick, prng } from '../testing';
import { buildExport } from './build';
import { script } from './fixtures';
import { layOutScreenplay, type PrintedLine } from './screenplay';

const SEEDS = [
  EXAMPLE_TEXT,
  'Title: _Le_ **Pont**\nAuthor: X\nContact:\n   Agence\n\n.INT. GARE #1A#\n\nJEAN\n(bas)\n*Viens* [[note]] ici.\n\nMARIE ^\nNon /* coupé */ !\n\n===\n\n> FIN <',
  'JEAN\n' + Array.from({ length: 70 }, (_, i) => `Réplique ${i}${i % 9 ? ',' : '.'}`).join('\n'),
  '😀 漢字 e\u0301 \\*x\\* ***a*** _b_ ~ La la\n\n!ACTION\n\n@moi\n\tOui\n\nCUT TO:',
].map((s) => new TextEncoder().encode(s));

const SHOWN = new Set(['MIRL_EXPORT_CHARACTERS', 'MIRL_EXPORT_LIMIT', 'MIRL_SCREENPLAY_SYNTAX']);
// Long runs under ./mirl fuzz take their time.
const ITERATIONS = fuzzIterations(300);
const TIMEOUT = 30_000 + ITERATIONS * 20;

// A repeated cue may carry " (CONT’D)" past the cue width.
function widthOf(line: PrintedLine, dual: boolean): number {
  if (line.kind === 'character' || line.kind === 'character more') return (dual ? 27 : 36) + 9;
  if (dual) return 27;
  return { dialogue: 34, parenthetical: 24 }[line.kind as string] ?? 59;
}

/** Builds the copy of `text`; throws on a crash, an unknown code or a page that does not hold. */
function checkCopy(text: string): string {
  const m = script(text);
  const reply = buildExport({ manuscript: m, language: 'fr', format: 'screenplay' });
  if ('error' in reply) {
    if (!SHOWN.has(reply.error)) throw new Error(`unexpected ${reply.error}`);
    return reply.error;
  }
  for (const page of layOutScreenplay(m).pages) {
    let used = 0;
    for (const row of page.rows) {
      const lines = row.type === 'line' ? [row.line] : [...row.left, ...row.right];
      used += row.type === 'line' ? 1 : Math.max(row.left.length, row.right.length);
      for (const l of lines) if (l.cells > widthOf(l, row.type === 'dual')) throw new Error(`a ${l.kind} line of ${l.cells} cells`);
    }
    if (used !== page.used || used > 54 || used === 0) throw new Error(`a page of ${used} lines`);
  }
  return 'ok';
}

test('the reading copy of any text is a code or pages that hold', async () => {
  const decoder = new TextDecoder();
  await fuzz(SEEDS, ITERATIONS, (bytes) => {
    checkCopy(decoder.decode(bytes));
  });
}, TIMEOUT);

// Scripts assembled from Fountain's pieces reach the keep and cut rules far more often than byte changes.
const PIECES = [
  '', '', '', '', 'JEAN', 'JEAN', '\nJEAN\nOui.\n\nMARIE ^\nNon.\n', '@lui', '(bas)', 'Oui.', 'Oui.', 'Non, jamais', 'Il sort.', '!FORCÉ',
  'INT. GARE - NUIT', '.FLASHBACK #2B#', 'CUT TO:', '> FIN <', '===', '# Acte', '= résumé', '~ chant', '[[ x ]]',
  '/* y */', '*a', 'b*', '   suite', 'Une très longue phrase qui déborde largement de la ligne et continue encore un peu plus loin. ',
  'JEAN '.repeat(9), '😀'.repeat(20),
  `JEAN\n${Array.from({ length: 70 }, (_, i) => (i % 7 === 3 ? '(un temps)' : i % 11 ? 'et puis,' : 'Fin.')).join('\n')}`,
];

test('the reading copy of scripts made of Fountain pieces is a code or pages that hold', () => {
  const random = prng(fuzzSeed(11));
  // Each script is hundreds of lines: fewer of them cover as much.
  for (let i = 0; i < Math.ceil(ITERATIONS / 3); i++) {
    const lines: string[] = [];
    const n = 1 + Math.floor(random() * 600);
    for (let k = 0; k < n; k++) {
      const piece = pick(random, PIECES);
      lines.push(random() < 0.1 ? piece.repeat(1 + Math.floor(random() * 6)) : piece);
    }
    try {
      checkCopy(lines.join('\n'));
    } catch (e) {
      throw new Error(`piece script ${i}: ${(e as Error).message}`);
    }
  }
}, TIMEOUT);

test('Word and Fountain files of any text are made or refused with a shown code', async () => {
  const decoder = new TextDecoder();
  await fuzz(SEEDS, ITERATIONS, (bytes) => {
    const text = decoder.decode(bytes);
    const m = script(text, text.slice(0, 40) || 'T');
    for (const request of [
      { manuscript: m, language: 'en', format: 'docx', layout: 'reading' },
      { manuscript: m, language: 'fr', format: 'fountain' },
    ] as const) {
      const reply = buildExport(request);
      if ('error' in reply && !SHOWN.has(reply.error)) throw new Error(`unexpected ${reply.error}`);
    }
  });
}, TIMEOUT);
