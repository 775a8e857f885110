/** The package and WordprocessingML namespaces and types the document uses. */
export const Namespace = {
  main: 'http://schemas.openxmlformats.org/wordprocessingml/2006/main',
  contentTypes: 'http://schemas.openxmlformats.org/package/2006/content-types',
  packageRelationships: 'http://schemas.openxmlformats.org/package/2006/relationships',
  officeDocument: 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument',
  styles: 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles',
} as const;

/** The declaration every part starts with. */
export const XML_DECLARATION = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n';

const WORD_TYPE = 'application/vnd.openxmlformats-officedocument.wordprocessingml';

/** "[Content_Types].xml" */
export function contentTypesPart(): string {
  return (
    XML_DECLARATION +
    `<Types xmlns="${Namespace.contentTypes}">` +
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
    '<Default Extension="xml" ContentType="application/xml"/>' +
    `<Override PartName="/word/document.xml" ContentType="${WORD_TYPE}.document.main+xml"/>` +
    `<Override PartName="/word/styles.xml" ContentType="${WORD_TYPE}.styles+xml"/>` +
    '</Types>'
  );
}

/** "_rels/.rels" */
export function packageRelationshipsPart(): string {
  return (
    XML_DECLARATION +
    `<Relationships xmlns="${Namespace.packageRelationships}">` +
    `<Relationship Id="document" Type="${Namespace.officeDocument}" Target="word/document.xml"/>` +
    '</Relationships>'
  );
}

/** "word/_rels/document.xml.rels" */
export function documentRelationshipsPart(): string {
  return (
    XML_DECLARATION +
    `<Relationships xmlns="${Namespace.packageRelationships}">` +
    `<Relationship Id="styles" Type="${Namespace.styles}" Target="styles.xml"/>` +
    '</Relationships>'
  );
}
