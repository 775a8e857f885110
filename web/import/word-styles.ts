import { ImportLimit } from './limits';
import { ImportCode, refuse } from './errors';
import { attribute, child, childValue, outlineLevel, walk } from './word-xml';

/** What a paragraph takes from its style: its outline level and whether it is a title. */
export interface ResolvedStyle {
  /** 0 chapter, 1 scene, any other value or null a line of text. */
  readonly level: number | null;
  readonly title: boolean;
}

interface StyleEntry {
  readonly base: string | null;
  readonly level: number | null;
  readonly title: boolean;
  readonly unsupported: boolean;
}

const HEADING_1 = /^(?:heading|titre) ?1$/i;
const HEADING_2 = /^(?:heading|titre) ?2$/i;

/** The level a style id gives by its name alone: "Heading1", "heading 1", "Titre1"… */
export function levelFromStyleId(id: string): number | null {
  return HEADING_1.test(id) ? 0 : HEADING_2.test(id) ? 1 : null;
}

/** True when `element` holds hidden text or an automatic list. */
function hidesOrNumbers(element: Element, ns: string, silent: (numPr: Element) => boolean): boolean {
  let found = false;
  walk(element, (e) => {
    if (e.namespaceURI !== ns) return;
    if (e.localName === 'vanish' || e.localName === 'webHidden' || (e.localName === 'numPr' && !silent(e))) found = true;
    return !found;
  });
  return found;
}

/** The style table of a Word file, resolving ids through their bases. */
export interface StyleTable {
  /** Resolves a style id (memoised); unknown ids take the level their name gives. */
  resolve(id: string): ResolvedStyle;
  /** Ids of the styles marked default. */
  readonly defaults: readonly string[];
}

/**
 * Reads the styles part (null when the file has none). Refuses defaults that
 * hide text or number paragraphs ("MIRL_IMPORT_UNSUPPORTED"), more than 4096
 * styles ("MIRL_IMPORT_SIZE") and paragraph or character styles without a
 * unique id ("MIRL_IMPORT_CONTENT").
 */
export function readStyles(root: Element | null, ns: string, silent: (numPr: Element) => boolean): StyleTable {
  const entries = new Map<string, StyleEntry>();
  const defaults: string[] = [];
  if (root !== null) {
    const docDefaults = child(root, ns, 'docDefaults');
    if (docDefaults && hidesOrNumbers(docDefaults, ns, silent)) refuse(ImportCode.unsupported);
    const styles = root.getElementsByTagNameNS(ns, 'style');
    if (styles.length > ImportLimit.wordStyles) refuse(ImportCode.size);
    for (const style of Array.from(styles)) {
      // A style without a type is a paragraph style.
      const type = attribute(style, ns, 'type') ?? 'paragraph';
      if (type !== 'paragraph' && type !== 'character') continue;
      const id = attribute(style, ns, 'styleId');
      if (id === null || entries.has(id)) refuse(ImportCode.content);
      const pPr = child(style, ns, 'pPr');
      const name = (childValue(style, ns, 'name') ?? '').toLowerCase();
      entries.set(id, {
        base: childValue(style, ns, 'basedOn'),
        level: outlineLevel(pPr ? childValue(pPr, ns, 'outlineLvl') : null) ?? levelFromStyleId(id),
        title: name === 'title' || name === 'titre' || id === 'Title',
        unsupported: hidesOrNumbers(style, ns, silent),
      });
      const isDefault = attribute(style, ns, 'default');
      if (isDefault === '1' || isDefault === 'true' || isDefault === 'on') defaults.push(id);
    }
  }

  const resolved = new Map<string, ResolvedStyle>();
  const resolveOn = (id: string, path: string[]): ResolvedStyle => {
    const known = resolved.get(id);
    if (known) return known;
    if (path.includes(id) || path.length >= ImportLimit.styleDepth) refuse(ImportCode.content);
    const entry = entries.get(id);
    let result: ResolvedStyle;
    if (!entry) {
      result = { level: levelFromStyleId(id), title: id === 'Title' };
    } else {
      if (entry.unsupported) refuse(ImportCode.unsupported);
      const base = entry.base === null ? null : resolveOn(entry.base, [...path, id]);
      result = { level: entry.level ?? base?.level ?? null, title: entry.title || (base?.title ?? false) };
    }
    resolved.set(id, result);
    return result;
  };
  return { resolve: (id) => resolveOn(id, []), defaults };
}
