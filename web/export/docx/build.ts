import type { Manuscript } from '../../model';
import type { ExportLanguage, WordLayout } from '../types';
import { storedZip } from '../zip';
import { manuscriptBody } from './body';
import { HEADER_FOOTER_DISTANCE, wordLayoutValues, type WordLayoutValues } from './layout';
import { contentTypesPart, documentRelationshipsPart, Namespace, packageRelationshipsPart, XML_DECLARATION } from './namespaces';
import { stylesPart } from './styles';

function documentPart(body: string, v: WordLayoutValues): string {
  return (
    XML_DECLARATION +
    `<w:document xmlns:w="${Namespace.main}"><w:body>${body}` +
    `<w:sectPr><w:pgSz w:w="${v.pageWidth}" w:h="${v.pageHeight}"/>` +
    `<w:pgMar w:top="${v.marginTopBottom}" w:right="${v.marginLeftRight}" w:bottom="${v.marginTopBottom}"` +
    ` w:left="${v.marginLeftRight}" w:header="${HEADER_FOOTER_DISTANCE}" w:footer="${HEADER_FOOTER_DISTANCE}" w:gutter="0"/>` +
    '</w:sectPr></w:body></w:document>'
  );
}

/**
 * The Word file of a checked manuscript in `layout`. `MIRL_EXPORT_CHARACTERS`
 * for a character XML cannot hold, `MIRL_EXPORT_LIMIT` past the paragraph or
 * size limits.
 */
export function buildDocx(manuscript: Manuscript, language: ExportLanguage, layout: WordLayout): Uint8Array {
  const values = wordLayoutValues(layout, language);
  const body = manuscriptBody(manuscript);
  return storedZip([
    { name: '[Content_Types].xml', text: contentTypesPart() },
    { name: '_rels/.rels', text: packageRelationshipsPart() },
    { name: 'word/document.xml', text: documentPart(body, values) },
    { name: 'word/_rels/document.xml.rels', text: documentRelationshipsPart() },
    { name: 'word/styles.xml', text: stylesPart(values) },
  ]);
}
