/** The .docx pandoc writes for `markdown`. */
export declare function pandocDocx(markdown: string): Promise<Uint8Array>;
/** The plain text pandoc reads from a .docx. */
export declare function pandocPlainText(docx: Uint8Array): Promise<string>;
/** The .docx files LibreOffice writes, one per Markdown text. */
export declare function libreOfficeDocx(markdowns: Record<string, string>): Promise<Record<string, Uint8Array>>;
