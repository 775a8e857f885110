import { DocumentExportCode } from './errors';

/** A reading copy accepted for drawing: its style text and a clean copy of its paper. */
export interface ReadingCopy {
  style: string;
  /** The `main` element, rebuilt from allowed elements, class names and text only. */
  paper: HTMLElement;
}

const ELEMENTS: ReadonlySet<string> = new Set(['main', 'section', 'div', 'p', 'span', 'em', 'strong', 'u']);
const MAX_STYLE = 8000;
// CSS reads "URL(" and "@IMPORT" as the lower-case forms, and an escape can spell either.
const STYLE_REFUSED = /@import|url\(|[<>\\]/i;

const refuse = (): never => {
  throw new Error(DocumentExportCode.failed);
};

function rebuild(source: Element, target: Document): HTMLElement {
  const tag = source.localName;
  if (source.namespaceURI !== 'http://www.w3.org/1999/xhtml' || !ELEMENTS.has(tag)) refuse();
  for (const attribute of Array.from(source.attributes)) if (attribute.name !== 'class') refuse();
  const copy = target.createElement(tag);
  const className = source.getAttribute('class');
  if (className !== null) copy.setAttribute('class', className);
  for (const child of Array.from(source.childNodes)) {
    if (child.nodeType === 1) copy.append(rebuild(child as Element, target));
    else if (child.nodeType === 3) copy.append(target.createTextNode(child.textContent ?? ''));
  }
  return copy;
}

/**
 * Accepts a reading copy only when it is the kind of document the worker
 * writes: one `main` of class `screenplay-paper` made of plain text elements
 * carrying only classes, and a short style text that loads nothing. Anything
 * else is `MIRL_EXPORT_FAILED`. The paper is rebuilt in `target`, so nothing
 * of the parsed document reaches the page.
 */
export function readReadingCopy(bytes: Uint8Array, target: Document = document): ReadingCopy {
  let html: string;
  try {
    html = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    return refuse();
  }
  const parsed = new DOMParser().parseFromString(html, 'text/html');
  const mains = parsed.getElementsByTagName('main');
  if (mains.length !== 1 || !mains[0].classList.contains('screenplay-paper')) refuse();
  const styles = parsed.getElementsByTagName('style');
  if (styles.length !== 1) refuse();
  const style = styles[0].textContent ?? '';
  if (style.length > MAX_STYLE || STYLE_REFUSED.test(style)) refuse();
  return { style, paper: rebuild(mains[0], target) };
}
