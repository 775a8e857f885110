import { attribute, child, childValue } from './word-xml';

/**
 * Tells whether a `numPr` shows nothing. Some writers attach every heading
 * style to an outline list whose levels all have the format "none" and no
 * text of their own; such a list adds no label, so it loses nothing. Any list
 * that can show a number, a bullet or a picture is an automatic list.
 * The numbering part is parsed only when a list needs it.
 */
export function silentNumbering(numberingRoot: () => Element | null, ns: string): (numPr: Element) => boolean {
  const known = new Map<string, boolean>();
  const listSilent = (numId: string): boolean => {
    const numbering = numberingRoot();
    if (numbering === null) return false;
    let num: Element | null = null;
    let abstract: Element | null = null;
    for (let c = numbering.firstElementChild; c; c = c.nextElementSibling) {
      if (c.namespaceURI !== ns) continue;
      if (c.localName === 'num' && num === null && attribute(c, ns, 'numId') === numId) num = c;
    }
    const abstractId = num ? childValue(num, ns, 'abstractNumId') : null;
    if (num === null || abstractId === null) return false;
    for (let c = numbering.firstElementChild; c; c = c.nextElementSibling) {
      if (c.namespaceURI === ns && c.localName === 'abstractNum' && attribute(c, ns, 'abstractNumId') === abstractId) {
        abstract = c;
        break;
      }
    }
    if (abstract === null || child(abstract, ns, 'numStyleLink') !== null) return false;
    const levels: Element[] = [];
    for (let c = abstract.firstElementChild; c; c = c.nextElementSibling) {
      if (c.namespaceURI === ns && c.localName === 'lvl') levels.push(c);
    }
    for (let c = num.firstElementChild; c; c = c.nextElementSibling) {
      if (c.namespaceURI !== ns || c.localName !== 'lvlOverride') continue;
      const level = child(c, ns, 'lvl');
      if (level) levels.push(level);
    }
    return levels.every(
      (level) =>
        childValue(level, ns, 'numFmt') === 'none' &&
        child(level, ns, 'lvlPicBulletId') === null &&
        (childValue(level, ns, 'lvlText') ?? '').replace(/%[1-9]/g, '').trim() === '',
    );
  };
  return (numPr) => {
    const numId = childValue(numPr, ns, 'numId');
    // Without an id the list comes from elsewhere (the style), checked there; 0 removes numbering.
    if (numId === null || numId === '0') return true;
    let silent = known.get(numId);
    if (silent === undefined) {
      silent = listSilent(numId);
      known.set(numId, silent);
    }
    return silent;
  };
}
