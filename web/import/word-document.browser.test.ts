import { wordDraft } from './word-document';
import { HEADING_STYLES, W, documentXml, numberingXml, p, stylesXml } from './testing/docx';

const read = (body: string, styles = HEADING_STYLES, numbering = '', extraNs = '') =>
  wordDraft({ document: documentXml(body, extraNs), styles: styles === '' ? '' : stylesXml(styles), numbering: numbering === '' ? '' : numberingXml(numbering) }, 'Mon fichier.docx');
const outcome = (make: () => unknown) => {
  try {
    make();
    return 'accepted';
  } catch (e) {
    return (e as Error).message;
  }
};
const outline = (draft: ReturnType<typeof wordDraft>) => [draft.title, draft.chapters.map((c) => [c.title, c.scenes.map((s) => [s.title, s.text])])];
const run = (inner: string) => `<w:p><w:r>${inner}</w:r></w:p>`;
const MC = ' xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006"';
const MATH = ' xmlns:m="http://schemas.openxmlformats.org/officeDocument/2006/math" xmlns:ms="http://purl.oclc.org/ooxml/officeDocument/math"';

describe('what the reader builds', () => {
  test('title, chapters from Heading 1 and scenes from Heading 2, other paragraphs as lines', () => {
    const draft = read(
      p('Le Livre', 'Title') + p('Avant-propos.') + p('Un', 'Heading1') + p('Début', 'Heading2') + p('Il pleut.') + p('') + p('Il vente.') +
        p('Deux', 'Heading1') + p('Sans titre de scène.'),
    );
    expect(outline(draft)).toEqual([
      'Le Livre',
      [
        ['Le Livre', [['Le Livre', 'Avant-propos.']]],
        ['Un', [['Début', 'Il pleut.\n\nIl vente.']]],
        ['Deux', [['Deux', 'Sans titre de scène.']]],
      ],
    ]);
  });

  test('with only Heading1 and Heading2 defined, a "Title" paragraph before any text names the work', () => {
    const styles = HEADING_STYLES.replace(/<w:style[^>]*w:styleId="(Normal|Title)".*?<\/w:style>/g, '');
    expect(read(p('Titre du livre', 'Title') + p('I', 'Heading1') + p('x'), styles).title).toBe('Titre du livre');
    expect(read(p('x') + p('Pas un titre', 'Title'), styles).title).toBe('Mon fichier');
    expect(read(p('I', 'Heading1') + p('Trop tard', 'Title'), styles).chapters[0].scenes[0].text).toBe('Trop tard');
  });

  test.each([
    ['named "Titre"', '<w:style w:type="paragraph" w:styleId="MonTitre"><w:name w:val="Titre"/></w:style>', 'MonTitre'],
    ['named "title" under another id', '<w:style w:type="paragraph" w:styleId="Titre"><w:name w:val="title"/></w:style>', 'Titre'],
    ['based on the title style', HEADING_STYLES + '<w:style w:type="paragraph" w:styleId="Grand"><w:basedOn w:val="Title"/></w:style>', 'Grand'],
  ])('a title style %s names the work', (_, styles, id) => {
    expect(read(p('Nom', id) + p('x'), styles).title).toBe('Nom');
  });

  test.each([
    ['ids without styles part', '', 'Heading1', 'heading 2'],
    ['French ids', '<w:style w:type="paragraph" w:styleId="Titre1"><w:name w:val="heading 1"/></w:style><w:style w:type="paragraph" w:styleId="Titre2"><w:name w:val="heading 2"/></w:style>', 'Titre1', 'Titre2'],
    ['outline levels of custom styles', '<w:style w:type="paragraph" w:styleId="Partie"><w:pPr><w:outlineLvl w:val="0"/></w:pPr></w:style><w:style w:type="paragraph" w:styleId="Sous"><w:basedOn w:val="Partie"/><w:pPr><w:outlineLvl w:val="1"/></w:pPr></w:style>', 'Partie', 'Sous'],
    ['levels inherited from the base style', '<w:style w:type="paragraph" w:styleId="Mon1"><w:basedOn w:val="Heading1"/></w:style><w:style w:type="paragraph" w:styleId="Mon2"><w:basedOn w:val="Titre 2"/></w:style>', 'Mon1', 'Mon2'],
  ])('headings from %s', (_, styles, chapter, scene) => {
    expect(outline(read(p('Chap', chapter) + p('Scène', scene) + p('texte'), styles))[1]).toEqual([['Chap', [['Scène', 'texte']]]]);
  });

  test('style ids that name object members are ordinary ids', () => {
    const styles = ['__proto__', 'constructor', 'toString'].map((id, i) => `<w:style w:type="paragraph" w:styleId="${id}"><w:pPr><w:outlineLvl w:val="${i % 2}"/></w:pPr></w:style>`).join('');
    expect(outline(read(p('A', '__proto__') + p('B', 'constructor') + p('C', 'toString') + p('D', 'hasOwnProperty'), styles))[1]).toEqual([
      ['A', [['B', '']]],
      ['C', [['C', 'D']]],
    ]);
  });

  test('a paragraph\'s own outline level wins over its style\'s', () => {
    const body = '<w:p><w:pPr><w:pStyle w:val="Heading1"/><w:outlineLvl w:val="9"/></w:pPr><w:r><w:t>ligne</w:t></w:r></w:p>' +
      '<w:p><w:pPr><w:outlineLvl w:val="0"/></w:pPr><w:r><w:t>Chapitre</w:t></w:r></w:p>' + p('x');
    expect(outline(read(body))[1]).toEqual([['Mon fichier', [['Mon fichier', 'ligne']]], ['Chapitre', [['Chapitre', 'x']]]]);
  });

  test('runs give their text, tabs, breaks and special hyphens; properties give nothing', () => {
    const body =
      '<w:p><w:pPr><w:tabs><w:tab w:val="left" w:pos="720"/></w:tabs><w:rPr><w:b/></w:rPr></w:pPr>' +
      '<w:r><w:rPr><w:i/></w:rPr><w:t>a</w:t><w:tab/><w:t xml:space="preserve"> b </w:t><w:br/><w:t>c</w:t><w:cr/><w:noBreakHyphen/><w:softHyphen/></w:r>' +
      '<w:hyperlink><w:r><w:t>lien</w:t></w:r></w:hyperlink><w:bookmarkStart w:id="0" w:name="x"/><w:r><w:t>&lt;&amp;&gt;</w:t></w:r></w:p>';
    expect(read(body).chapters[0].scenes[0].text).toBe('a\t b \nc\n\u2011\u00adlien<&>');
  });

  test('a document in the strict namespace reads the same', () => {
    const strict = 'http://purl.oclc.org/ooxml/wordprocessingml/main';
    const draft = wordDraft({
      document: documentXml(p('I', 'Heading1') + p('texte')).replace(W, strict),
      styles: stylesXml(HEADING_STYLES).replace(W, strict),
      numbering: '',
    }, 'x.docx');
    expect(outline(draft)[1]).toEqual([['I', [['I', 'texte']]]]);
  });

  test('an outline list that shows no label is not an automatic list', () => {
    const silent =
      '<w:abstractNum w:abstractNumId="1"><w:lvl w:ilvl="0"><w:numFmt w:val="none"/><w:lvlText w:val="%1"/></w:lvl>' +
      '<w:lvl w:ilvl="1"><w:numFmt w:val="none"/><w:lvlText w:val=""/></w:lvl></w:abstractNum><w:num w:numId="1"><w:abstractNumId w:val="1"/></w:num>';
    const styles = HEADING_STYLES.replace('<w:outlineLvl w:val="0"/>', '<w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr><w:outlineLvl w:val="0"/>');
    expect(outline(read(p('Un', 'Heading1') + p('x'), styles, silent))[1]).toEqual([['Un', [['Un', 'x']]]]);
    const numberedZero = '<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="0"/></w:numPr></w:pPr><w:r><w:t>x</w:t></w:r></w:p>';
    expect(outcome(() => read(numberedZero, HEADING_STYLES))).toBe('accepted');
  });
});

describe('refusals', () => {
  const refusedElements = [
    'ins', 'del', 'moveFrom', 'moveTo', 'delText', 'footnoteReference', 'endnoteReference', 'altChunk', 'drawing', 'pict',
    'object', 'txbxContent', 'vanish', 'webHidden', 'tbl', 'sym', 'instrText', 'fldChar', 'fldSimple',
  ];
  test.each(refusedElements)('w:%s anywhere in the body is unsupported', (name) => {
    expect(outcome(() => read(p('Texte ordinaire.') + `<w:p><w:r><w:${name}/></w:r></w:p>`))).toBe('MIRL_IMPORT_UNSUPPORTED');
  });

  test.each([
    ['alternate content', run('<mc:AlternateContent><mc:Fallback><w:t>x</w:t></mc:Fallback></mc:AlternateContent>'), MC],
    ['transitional math', '<w:p><m:oMath/></w:p>', MATH],
    ['strict math', '<w:p><ms:oMathPara><ms:oMath/></ms:oMathPara></w:p>', MATH],
  ])('%s is unsupported', (_, body, ns) => {
    expect(outcome(() => read(p('x') + body, HEADING_STYLES, '', ns))).toBe('MIRL_IMPORT_UNSUPPORTED');
  });

  const list = (fmt: string, text: string) =>
    `<w:abstractNum w:abstractNumId="3"><w:lvl w:ilvl="0"><w:numFmt w:val="${fmt}"/><w:lvlText w:val="${text}"/></w:lvl></w:abstractNum><w:num w:numId="2"><w:abstractNumId w:val="3"/></w:num>`;
  const numbered = '<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="2"/></w:numPr></w:pPr><w:r><w:t>point</w:t></w:r></w:p>';
  test.each([
    ['a decimal list', list('decimal', '%1.')],
    ['a list of bare numbers', list('upperRoman', '%1')],
    ['a bullet list', list('bullet', '•')],
    ['a list with no number but its own text', list('none', 'Chapitre %1')],
    ['a list not defined in the numbering part', ''],
    ['a list linked to a numbering style', '<w:abstractNum w:abstractNumId="3"><w:numStyleLink w:val="x"/></w:abstractNum><w:num w:numId="2"><w:abstractNumId w:val="3"/></w:num>'],
  ])('%s is an automatic list', (_, numbering) => {
    expect(outcome(() => read(numbered, HEADING_STYLES, numbering))).toBe('MIRL_IMPORT_UNSUPPORTED');
  });

  const vanish = (id: string, type = 'paragraph', extra = '') => `<w:style w:type="${type}"${extra} w:styleId="${id}"><w:rPr><w:vanish/></w:rPr></w:style>`;
  test.each([
    ['hidden text in the document defaults', '<w:docDefaults><w:rPrDefault><w:rPr><w:vanish/></w:rPr></w:rPrDefault></w:docDefaults>', p('x')],
    ['a list in the document defaults', '<w:docDefaults><w:pPrDefault><w:pPr><w:numPr><w:numId w:val="5"/></w:numPr></w:pPr></w:pPrDefault></w:docDefaults>', p('x')],
    ['a paragraph style that hides its text', vanish('Cache'), p('x', 'Cache')],
    ['a paragraph style based on one that hides', vanish('Cache') + '<w:style w:type="paragraph" w:styleId="Fils"><w:basedOn w:val="Cache"/></w:style>', p('x', 'Fils')],
    ['a hidden default style, even unused', vanish('Normal', 'paragraph', ' w:default="1"'), p('x')],
    ['a hidden character style named by a run', vanish('Secret', 'character'), run('<w:rPr><w:rStyle w:val="Secret"/></w:rPr><w:t>x</w:t>')],
    ['a numbered style', '<w:style w:type="paragraph" w:styleId="Liste"><w:pPr><w:numPr><w:numId w:val="7"/></w:numPr></w:pPr></w:style>', p('x', 'Liste')],
  ])('%s is unsupported', (_, styles, body) => {
    expect(outcome(() => read(body, styles))).toBe('MIRL_IMPORT_UNSUPPORTED');
  });

  test('a hidden style nobody uses does not refuse the file', () => {
    expect(outcome(() => read(p('x'), HEADING_STYLES + vanish('Cache') + vanish('Secret', 'character')))).toBe('accepted');
  });

  const many = (n: number, make: (i: number) => string) => Array.from({ length: n }, (_, i) => make(i)).join('');
  const chain = (n: number) => many(n, (i) => `<w:style w:type="paragraph" w:styleId="s${i}">${i ? `<w:basedOn w:val="s${i - 1}"/>` : ''}</w:style>`);
  test.each([
    ['a document type declaration', () => wordDraft({ document: '<!DOCTYPE w:document>' + documentXml(p('x')), styles: '', numbering: '' }, 'a.docx'), 'MIRL_IMPORT_CONTENT'],
    ['an entity declaration in the styles', () => wordDraft({ document: documentXml(p('x')), styles: `<!entity x "y">${stylesXml('')}`, numbering: '' }, 'a.docx'), 'MIRL_IMPORT_CONTENT'],
    ['XML that does not parse', () => wordDraft({ document: documentXml(p('x')).replace('</w:body>', ''), styles: '', numbering: '' }, 'a.docx'), 'MIRL_IMPORT_CONTENT'],
    ['another root element', () => wordDraft({ document: `<w:styles xmlns:w="${W}"/>`, styles: '', numbering: '' }, 'a.docx'), 'MIRL_IMPORT_CONTENT'],
    ['a styles part in another namespace', () => wordDraft({ document: documentXml(p('x')), styles: '<styles xmlns="urn:x"/>', numbering: '' }, 'a.docx'), 'MIRL_IMPORT_CONTENT'],
    ['two bodies', () => read(p('x') + '<w:body/>'), 'MIRL_IMPORT_CONTENT'],
    ['an empty body', () => read(''), 'MIRL_IMPORT_CONTENT'],
    ['a paragraph inside a paragraph', () => read('<w:p><w:r><w:t>a</w:t></w:r><w:p/></w:p>'), 'MIRL_IMPORT_CONTENT'],
    ['a style without an id', () => read(p('x'), '<w:style w:type="paragraph"/>'), 'MIRL_IMPORT_CONTENT'],
    ['two styles with one id', () => read(p('x'), '<w:style w:styleId="A"/><w:style w:type="character" w:styleId="A"/>'), 'MIRL_IMPORT_CONTENT'],
    ['styles based on each other', () => read(p('x', 'A'), '<w:style w:styleId="A"><w:basedOn w:val="B"/></w:style><w:style w:styleId="B"><w:basedOn w:val="A"/></w:style>'), 'MIRL_IMPORT_CONTENT'],
    ['33 styles deep', () => read(p('x', 's32'), chain(33)), 'MIRL_IMPORT_CONTENT'],
    ['32 styles deep', () => read(p('x', 's31'), chain(32)), 'accepted'],
    ['4097 styles', () => read(p('x'), many(4097, (i) => `<w:style w:type="table" w:styleId="t${i}"/>`)), 'MIRL_IMPORT_SIZE'],
    ['an empty Heading 1', () => read(p('', 'Heading1') + p('x')), 'MIRL_IMPORT_SIZE'],
    ['a blank Heading 2', () => read(p('  ', 'Heading2') + p('x')), 'MIRL_IMPORT_SIZE'],
    ['a heading of 161 characters', () => read(p('x'.repeat(161), 'Heading1')), 'MIRL_IMPORT_SIZE'],
    ['an empty title', () => read(p('', 'Title') + p('x')), 'MIRL_IMPORT_SIZE'],
    ['1001 chapters', () => read(many(1001, (i) => p(`c${i}`, 'Heading1'))), 'MIRL_IMPORT_SIZE'],
    ['5001 scenes', () => read(many(5001, (i) => p(`s${i}`, 'Heading2'))), 'MIRL_IMPORT_SIZE'],
    ['100,001 paragraphs', () => read('<w:p/>'.repeat(100_001)), 'MIRL_IMPORT_SIZE'],
    ['2,000,001 characters counted with one per paragraph', () => read(p('x'.repeat(999_999)) + p('x'.repeat(1_000_000))), 'MIRL_IMPORT_SIZE'],
    ['2,000,000 characters counted with one per paragraph', () => read(p('x'.repeat(999_999)) + p('x'.repeat(999_999))), 'accepted'],
    ['a part of more than 8,388,608 characters', () => read(p('x') + ' '.repeat(8_388_608)), 'MIRL_IMPORT_SIZE'],
  ])('%s', (_, make, expected) => {
    expect(outcome(make)).toBe(expected);
  });

  test('deep nesting is refused by the parser or read without exhausting the stack', () => {
    const deep = '<w:hyperlink>'.repeat(5000) + '<w:r><w:t>x</w:t></w:r>' + '</w:hyperlink>'.repeat(5000);
    expect(['accepted', 'MIRL_IMPORT_CONTENT']).toContain(outcome(() => read(`<w:p>${deep}</w:p>`)));
  });
});
