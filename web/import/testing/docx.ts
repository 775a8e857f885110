/** Minimal Word files for tests, written as their XML parts. */
import { writeZip, type FixtureEntry } from './zip-writer';

/** The WordprocessingML main namespace, transitional form. */
export const W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main';

/** A document part whose body holds `body`. */
export function documentXml(body: string, extraNamespaces = ''): string {
  return `<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document xmlns:w="${W}"${extraNamespaces}><w:body>${body}</w:body></w:document>`;
}

/** A styles part holding `styles`. */
export function stylesXml(styles: string): string {
  return `<?xml version="1.0" encoding="UTF-8"?><w:styles xmlns:w="${W}">${styles}</w:styles>`;
}

/** A numbering part holding `content`. */
export function numberingXml(content: string): string {
  return `<?xml version="1.0" encoding="UTF-8"?><w:numbering xmlns:w="${W}">${content}</w:numbering>`;
}

/** A paragraph of `text`, with a paragraph style when given. */
export function p(text: string, style?: string): string {
  const pPr = style ? `<w:pPr><w:pStyle w:val="${style}"/></w:pPr>` : '';
  return `<w:p>${pPr}<w:r><w:t xml:space="preserve">${text}</w:t></w:r></w:p>`;
}

/** The usual styles: Title, Heading1 and Heading2, as word processors write them. */
export const HEADING_STYLES =
  '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>' +
  '<w:style w:type="paragraph" w:styleId="Title"><w:name w:val="Title"/></w:style>' +
  '<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:pPr><w:outlineLvl w:val="0"/></w:pPr></w:style>' +
  '<w:style w:type="paragraph" w:styleId="Heading2"><w:name w:val="heading 2"/><w:pPr><w:outlineLvl w:val="1"/></w:pPr></w:style>';

/** The bytes of a Word file with these parts (styles and numbering only when given), plus any further entries. */
export async function docx(parts: { document: string; styles?: string; numbering?: string }, more: FixtureEntry[] = []): Promise<Uint8Array> {
  const entries: FixtureEntry[] = [
    { name: '[Content_Types].xml', data: '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>' },
    { name: 'word/document.xml', data: parts.document },
  ];
  if (parts.styles !== undefined) entries.push({ name: 'word/styles.xml', data: parts.styles });
  if (parts.numbering !== undefined) entries.push({ name: 'word/numbering.xml', data: parts.numbering });
  return (await writeZip([...entries, ...more])).bytes;
}
