import { actionLines, codeOf, layoutRows, manuscriptOf, script } from '../fixtures';
import { layOutScreenplay } from './build';
import { removeNotes } from './notes';

const rows = (text: string) => layoutRows(layOutScreenplay(script(text)));

// A speech of `n` lines of dialogue; only the lines listed end a sentence.
function speech(n: number, sentenceEnds: number[]): string {
  const lines = Array.from({ length: n }, (_, i) => `Line ${i + 1} of it${sentenceEnds.includes(i + 1) ? '.' : ','}`);
  return `JEAN\n${lines.join('\n')}`;
}

describe('reading the scene texts', () => {
  test('a title page comes from the first written scene and is taken out of the script', () => {
    const layout = layOutScreenplay(
      manuscriptOf({ Un: ['', 'Title: Le Pont\nAuthor: X\nContact: Agence\n    Tél : 01 23\n\nEXT. PONT - JOUR\n\nIls passent.'] }),
    );
    expect(layout.titlePage.main.map((l) => l.plain)).toEqual(['Le Pont', 'X']);
    expect(layout.titlePage.contact.map((l) => l.plain)).toEqual(['Agence', 'Tél : 01 23']);
    // Each scene ends with an empty line.
    expect(layoutRows(layout)).toEqual([['heading|EXT. PONT - JOUR', 'blank|', 'action|Ils passent.', 'blank|']]);
  });

  test('without a title page the work title is the title page', () => {
    const layout = layOutScreenplay(script('Il pleut.', 'La Traversée'));
    expect(layout.titlePage.main.map((l) => l.plain)).toEqual(['La Traversée']);
    expect(layout.titlePage.contact).toEqual([]);
  });

  test.each([
    ['an unknown title key', 'Title: Le Pont\nGenre: drame\n\nIls passent.', 'MIRL_SCREENPLAY_SYNTAX'],
    ['a title line without key or indent', 'Title: Le Pont\nsuite\n\nIls passent.', 'MIRL_SCREENPLAY_SYNTAX'],
    ['a title key named like an object member', 'Title: Le Pont\nConstructor: x\n__proto__: y\n\nIls passent.', 'MIRL_SCREENPLAY_SYNTAX'],
    ['an unclosed note', 'Ils passent. [[ note', 'MIRL_SCREENPLAY_SYNTAX'],
    ['an unclosed boneyard', 'Ils /* passent.', 'MIRL_SCREENPLAY_SYNTAX'],
    ['a dual half with no dialogue before', 'Il pleut.\n\nMARIE ^\nOui.', 'MIRL_SCREENPLAY_SYNTAX'],
    ['a dual side holding action', 'JEAN\nNon.\n!Il sort.\n\nMARIE ^\nSi.', 'MIRL_SCREENPLAY_SYNTAX'],
    ['a scene number of nine characters', 'INT. GARE - NUIT #123456789#', 'MIRL_EXPORT_LIMIT'],
    ['a NUL character', 'Il\u0000pleut.', 'MIRL_EXPORT_CHARACTERS'],
    ['a vertical tab', 'Il\u000bpleut.', 'MIRL_EXPORT_CHARACTERS'],
    ['a cue of more than 10 lines', `${'JEAN '.repeat(80)}\nOui.`, 'MIRL_EXPORT_LIMIT'],
    ['a heading that keeps more than a page', `.${'A '.repeat(59 * 30)}\n${'Mot '.repeat(15 * 40)}`, 'MIRL_EXPORT_LIMIT'],
  ])('%s is refused', (_, text, code) => {
    expect(codeOf(() => layOutScreenplay(script(text)))).toBe(code);
  });

  test('more than 20,000 source lines, or laid-out lines, is the limit', () => {
    expect(codeOf(() => layOutScreenplay(manuscriptOf({ Un: ['\n'.repeat(10_000), '\n'.repeat(10_000)] })))).toBe('MIRL_EXPORT_LIMIT');
    expect(codeOf(() => layOutScreenplay(script('Mot '.repeat(15 * 20_001))))).toBe('MIRL_EXPORT_LIMIT');
    expect(codeOf(() => layOutScreenplay(script(actionLines(9_000))))).toBeNull();
  });

  test('notes, boneyard, sections and synopses print nothing; the kinds lose their marks', () => {
    expect(
      rows(
        [
          '# Acte un',
          '= Ils se retrouvent.',
          '',
          '.flashback [[à revoir]]',
          '',
          '  !Il /* coupe\nça */ entre.',
          '',
          '@McCLANE',
          '(bas)',
          '\tOui.',
          '',
          '> FONDU AU NOIR',
          '',
          '>  FIN  <',
          '',
          '~ La la',
        ].join('\n'),
      ),
    ).toEqual([
      [
        'heading|flashback',
        'blank|',
        'action|  Il  entre.',
        'blank|',
        'character|McCLANE',
        'parenthetical|(bas)',
        'dialogue|Oui.',
        'blank|',
        'transition|FONDU AU NOIR',
        'blank|',
        'centered|FIN',
        'blank|',
        'lyric|La la',
        'blank|',
      ],
    ]);
  });

  test('a scene number is taken out of the heading and kept for both margins', () => {
    const layout = layOutScreenplay(script('INT. GARE - NUIT #1A#\n\nUn train.'));
    const heading = layout.pages[0].rows[0];
    expect(heading.type === 'line' && [heading.line.plain, heading.line.number]).toEqual(['INT. GARE - NUIT', '1A']);
  });

  test('dual dialogue joins the dialogue before it, across the blank lines', () => {
    expect(rows('JEAN\nNon.\n\n\nMARIE ^\nSi.\nSi !')).toEqual([['dual|JEAN ¶ Non. / MARIE ¶ Si. ¶ Si !', 'blank|']]);
  });
});

describe('pages', () => {
  test('a 60-line speech is cut after a sentence with (MORE), then the cue repeats with (CONT’D)', () => {
    const pages = rows(speech(60, [20, 40]));
    expect(pages).toHaveLength(2);
    expect(pages[0]).toHaveLength(42);
    expect(pages[0].slice(-2)).toEqual(['dialogue|Line 40 of it.', 'character more|(MORE)']);
    expect(pages[1].slice(0, 2)).toEqual(['character|JEAN (CONT’D)', 'dialogue|Line 41 of it,']);
    expect(pages[1]).toHaveLength(22);
  });

  test('without a sentence end in reach the speech is cut as late as the page allows', () => {
    const pages = rows(speech(60, [5]));
    expect(pages[0]).toHaveLength(54);
    expect(pages[0].slice(-2)).toEqual(['dialogue|Line 52 of it,', 'character more|(MORE)']);
  });

  test('a cue too wide for the mark gets (CONT’D) on a line of its own, and a marked cue is repeated as it is', () => {
    const wide = 'J'.repeat(30);
    expect(rows(`${wide}\n${speech(60, []).split('\n').slice(1).join('\n')}`)[1].slice(0, 2)).toEqual([
      `character|${wide}`,
      'character|(CONT’D)',
    ]);
    expect(rows(`JEAN (CONT'D)\n${speech(60, []).split('\n').slice(1).join('\n')}`)[1][0]).toBe("character|JEAN (CONT'D)");
  });

  test('a cut never ends on a parenthetical', () => {
    const lines = Array.from({ length: 60 }, (_, i) => (i === 52 || i === 51 ? '(un temps)' : `Mot ${i},`));
    const pages = rows(`JEAN\n${lines.join('\n')}`);
    expect(pages[0].slice(-2)).toEqual(['dialogue|Mot 50,', 'character more|(MORE)']);
    expect(pages[1].slice(0, 3)).toEqual(['character|JEAN (CONT’D)', 'parenthetical|(un temps)', 'parenthetical|(un temps)']);
  });

  test.each([
    ['its own block', (t: string) => `${t}\n\nINT. GARE - NUIT\n\nUn.\nDeux.\nTrois.`],
    ['the same block', (t: string) => `${t}\n\n.INT. GARE - NUIT\nUn.\nDeux.\nTrois.`],
  ])('a heading with three action lines in %s moves to the next page when they do not fit', (_, make) => {
    const pages = rows(make(actionLines(51)));
    expect(pages[0]).toHaveLength(52);
    expect(pages[1][0]).toBe('heading|INT. GARE - NUIT');
    expect(pages[1].filter((r) => r.startsWith('action|'))).toEqual(['action|Un.', 'action|Deux.', 'action|Trois.']);
  });

  test('a heading stays on its page when what it keeps fits', () => {
    const pages = rows(`${actionLines(48)}\n\nINT. GARE - NUIT\n\nUn.\nDeux.\nTrois.`);
    expect(pages).toHaveLength(1);
  });

  test('a heading keeps two lines of a longer action run, and the run does not leave one line alone', () => {
    const pages = rows(`${actionLines(50)}\n\n.INT. GARE - NUIT\n${actionLines(6, 'Suite')}`);
    expect(pages[0].slice(-3)).toEqual(['heading|INT. GARE - NUIT', 'action|Suite line 1', 'action|Suite line 2']);
    expect(pages[1][0]).toBe('action|Suite line 3');
  });

  test('an action run does not leave a single line for the next page', () => {
    const pages = rows(actionLines(55));
    expect(pages.map((p) => p.length)).toEqual([53, 3]);
  });

  test('a dialogue that does not fit the rest of the page moves whole', () => {
    const pages = rows(`${actionLines(50)}\n\n${speech(4, [4])}`);
    expect(pages[0]).toHaveLength(51);
    expect(pages[1][0]).toBe('character|JEAN');
  });

  test('page breaks start a page, never an empty one; blank lines do not open a page', () => {
    expect(rows('===\n\nUn.\n\n===\n===\n\nDeux.\n\n\n')).toEqual([
      ['action|Un.', 'blank|'],
      ['action|Deux.', 'blank|', 'blank|', 'blank|', 'blank|'],
    ]);
    expect(rows('')).toEqual([]);
  });

  test('both sides of a long dual dialogue advance together', () => {
    const left = speech(70, [30]);
    const right = `MARIE ^\n${Array.from({ length: 10 }, (_, i) => `Réponse ${i}.`).join('\n')}`;
    const layout = layOutScreenplay(script(`${left}\n\n${right}`));
    const [first, second] = layout.pages;
    const row1 = first.rows[0];
    const row2 = second.rows[0];
    expect(row1.type === 'dual' && [row1.left.length, row1.right.length]).toEqual([32, 11]);
    expect(row1.type === 'dual' && row1.left[31].plain).toBe('(MORE)');
    expect(row2.type === 'dual' && [row2.left[0].plain, row2.right.length]).toEqual(['JEAN (CONT’D)', 0]);
  });
});

test.each([
  ['a [[note]] b /* bone */ c', 'a  b  c'],
  ['a /* [[ */ b [[ /* ]] c', 'a  b  c'],
  ['[[x]]\n/*\ny\n*/z', '\nz'],
  ['a ]] b */ c', 'a ]] b */ c'],
])('notes and boneyard removed from %j', (text, expected) => {
  expect(removeNotes(text)).toBe(expected);
});
