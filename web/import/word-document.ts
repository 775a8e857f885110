import type { DraftChapter, DraftScene, ImportDraft } from '../model';
import { titleFromFileName } from './file-name';
import { ImportLimit } from './limits';
import { ImportCode, refuse } from './errors';
import type { WordParts } from './zip';
import { silentNumbering } from './word-numbering';
import { readStyles } from './word-styles';
import { Namespace, attribute, child, childValue, outlineLevel, parsePart, walk } from './word-xml';

// Content that plain text cannot carry faithfully: tracked changes, notes,
// embedded objects and pictures, text boxes, tables, symbols, fields, hidden text.
const UNSUPPORTED = new Set([
  'ins', 'del', 'moveFrom', 'moveTo', 'delText', 'footnoteReference', 'endnoteReference', 'altChunk',
  'drawing', 'pict', 'object', 'txbxContent', 'vanish', 'webHidden', 'tbl', 'sym', 'instrText',
  'fldChar', 'fldSimple',
]);
const MATH = [Namespace.mathTransitional, Namespace.mathStrict] as const;

const isTitleLength = (t: string) => t.length >= 1 && t.length <= ImportLimit.title;

/** The text of one paragraph: its runs' text, tabs, breaks and special hyphens. */
function paragraphText(p: Element, ns: string): string {
  let text = '';
  walk(p, (e) => {
    if (e.namespaceURI !== ns) return;
    const name = e.localName;
    if (name === 'p') refuse(ImportCode.content);
    // Properties hold no text; their `tab` elements are tab stops, not tabs.
    if (name.endsWith('Pr')) return false;
    if (name === 't') text += e.textContent ?? '';
    else if (name === 'tab') text += '\t';
    else if (name === 'br' || name === 'cr') text += '\n';
    else if (name === 'noBreakHyphen') text += '\u2011';
    else if (name === 'softHyphen') text += '\u00ad';
  });
  return text;
}

/**
 * The draft of a Word file from its XML parts: paragraphs of heading level 0
 * (Heading 1, Titre 1) start chapters, level 1 (Heading 2) scenes, a first
 * title paragraph names the work, every other paragraph is one line of text.
 * Anything that plain text would lose is refused with
 * "MIRL_IMPORT_UNSUPPORTED" rather than dropped.
 */
export function wordDraft(parts: WordParts, fileName: string): ImportDraft {
  const root = parsePart(parts.document, 'document', [Namespace.mainTransitional, Namespace.mainStrict]);
  const ns = root.namespaceURI!;
  const stylesRoot = parts.styles === '' ? null : parsePart(parts.styles, 'styles', [ns]);
  let numberingRoot: Element | null | undefined;
  const silent = silentNumbering(() => {
    if (numberingRoot === undefined) numberingRoot = parts.numbering === '' ? null : parsePart(parts.numbering, 'numbering', [ns]);
    return numberingRoot;
  }, ns);

  const bodies = root.getElementsByTagNameNS(ns, 'body');
  if (bodies.length !== 1) refuse(ImportCode.content);
  const body = bodies[0];
  const paragraphs: Element[] = [];
  const characterStyles: string[] = [];
  walk(body, (e) => {
    const where = e.namespaceURI;
    const name = e.localName;
    if (where === ns) {
      if (UNSUPPORTED.has(name) || (name === 'numPr' && !silent(e))) refuse(ImportCode.unsupported);
      if (name === 'p') paragraphs.push(e);
      else if (name === 'rStyle') characterStyles.push(attribute(e, ns, 'val') ?? '');
    } else if (where === Namespace.markupCompatibility && name === 'AlternateContent') {
      refuse(ImportCode.unsupported);
    } else if (name === 'oMath' && MATH.includes(where as (typeof MATH)[number])) {
      refuse(ImportCode.unsupported);
    }
  });
  if (paragraphs.length > ImportLimit.wordParagraphs) refuse(ImportCode.size);

  const styles = readStyles(stylesRoot, ns, silent);
  for (const id of styles.defaults) styles.resolve(id);
  for (const id of characterStyles) styles.resolve(id);

  let title = titleFromFileName(fileName);
  const chapters: DraftChapter[] = [];
  let sceneCount = 0;
  let characters = 0;
  let contentSeen = false;
  let titleSeen = false;
  let scene: { scene: DraftScene; lines: string[] } | null = null;

  const closeScene = () => {
    if (scene) scene.scene.text = scene.lines.join('\n');
    scene = null;
  };
  const currentChapter = (): DraftChapter => {
    if (chapters.length === 0) chapters.push({ title, scenes: [] });
    return chapters[chapters.length - 1];
  };
  const openScene = (sceneTitle: string | null) => {
    const chapter = currentChapter();
    if (++sceneCount > ImportLimit.draftScenes) refuse(ImportCode.size);
    const opened = { title: sceneTitle ?? chapter.title, text: '' };
    chapter.scenes.push(opened);
    return { scene: opened, lines: [] as string[] };
  };

  for (const p of paragraphs) {
    const text = paragraphText(p, ns);
    characters += text.length + 1;
    if (characters > ImportLimit.draftCharacters) refuse(ImportCode.size);
    const pPr = child(p, ns, 'pPr');
    const style = styles.resolve((pPr && childValue(pPr, ns, 'pStyle')) ?? '');
    const level = outlineLevel(pPr ? childValue(pPr, ns, 'outlineLvl') : null) ?? style.level;
    if (style.title && !titleSeen && !contentSeen && chapters.length === 0) {
      const t = text.trim();
      if (!isTitleLength(t)) refuse(ImportCode.size);
      title = t;
      titleSeen = true;
    } else if (level === 0) {
      closeScene();
      if (chapters.length >= ImportLimit.draftChapters) refuse(ImportCode.size);
      const t = text.trim();
      if (!isTitleLength(t)) refuse(ImportCode.size);
      chapters.push({ title: t, scenes: [] });
      contentSeen = true;
    } else if (level === 1) {
      closeScene();
      const t = text.trim();
      if (!isTitleLength(t)) refuse(ImportCode.size);
      scene = openScene(t);
      contentSeen = true;
    } else {
      scene ??= openScene(null);
      scene.lines.push(text);
      if (text.trim() !== '') contentSeen = true;
    }
  }
  closeScene();
  if (sceneCount === 0) refuse(ImportCode.content);
  return { title, chapters };
}
