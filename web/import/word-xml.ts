import { ImportLimit } from './limits';
import { ImportCode, refuse } from './errors';

/** Namespaces of the Word parts, by their role in the Office Open XML standard. */
export const Namespace = {
  mainTransitional: 'http://schemas.openxmlformats.org/wordprocessingml/2006/main',
  mainStrict: 'http://purl.oclc.org/ooxml/wordprocessingml/main',
  markupCompatibility: 'http://schemas.openxmlformats.org/markup-compatibility/2006',
  mathTransitional: 'http://schemas.openxmlformats.org/officeDocument/2006/math',
  mathStrict: 'http://purl.oclc.org/ooxml/officeDocument/math',
  xhtml: 'http://www.w3.org/1999/xhtml',
} as const;

// Declarations are where entity expansion bombs and outside references live.
const DECLARATION = /<!(?:DOCTYPE|ENTITY)/i;

/**
 * Parses one XML part and answers its root element, which must be `rootName`
 * in one of `namespaces`. Over 8,388,608 characters: "MIRL_IMPORT_SIZE"; a
 * document type or entity declaration, a parse error or another root:
 * "MIRL_IMPORT_CONTENT".
 */
export function parsePart(text: string, rootName: string, namespaces: readonly string[]): Element {
  if (text.length > ImportLimit.partCharacters) refuse(ImportCode.size);
  if (DECLARATION.test(text)) refuse(ImportCode.content);
  let doc: Document;
  try {
    doc = new DOMParser().parseFromString(text, 'application/xml');
  } catch {
    return refuse(ImportCode.content);
  }
  // Both engines report a parse error by inserting this element into the result.
  if (doc.getElementsByTagNameNS(Namespace.xhtml, 'parsererror').length > 0) refuse(ImportCode.content);
  const root = doc.documentElement;
  if (!root || root.localName !== rootName || !namespaces.includes(root.namespaceURI ?? '')) refuse(ImportCode.content);
  return root;
}

/** The first child element of `parent` named `name` in `ns`, or null. */
export function child(parent: Element, ns: string, name: string): Element | null {
  for (let c = parent.firstElementChild; c; c = c.nextElementSibling) {
    if (c.localName === name && c.namespaceURI === ns) return c;
  }
  return null;
}

/** The `val` attribute (in `ns`) of the child `name` of `parent`, or null when either is missing. */
export function childValue(parent: Element, ns: string, name: string): string | null {
  const c = child(parent, ns, name);
  return c && c.hasAttributeNS(ns, 'val') ? c.getAttributeNS(ns, 'val') : null;
}

/** The attribute `name` in `ns`, or null. */
export function attribute(element: Element, ns: string, name: string): string | null {
  return element.hasAttributeNS(ns, name) ? element.getAttributeNS(ns, name) : null;
}

/** An outline level written as a single digit, or null. */
export function outlineLevel(value: string | null): number | null {
  return value !== null && /^[0-9]$/.test(value) ? Number(value) : null;
}

/**
 * Every descendant element of `root` in document order, without recursion so
 * that depth cannot exhaust the stack. `visit` returning false skips the
 * element's descendants.
 */
export function walk(root: Element, visit: (element: Element) => boolean | void): void {
  let node: Element | null = root.firstElementChild;
  while (node) {
    const descend = visit(node) !== false;
    if (descend && node.firstElementChild) {
      node = node.firstElementChild;
      continue;
    }
    while (node && node !== root && !node.nextElementSibling) node = node.parentElement;
    if (!node || node === root) return;
    node = node.nextElementSibling;
  }
}
