/** Browser-test commands that run the independent Word writers on the Node side. */
import { libreOfficeDocx, pandocDocx } from './writers.mjs';

const base64 = (bytes) => Buffer.from(bytes).toString('base64');

/** Registered by the browser project of vitest.config.ts. */
export const importCommands = {
  /** The .docx pandoc makes of a Markdown text, as base64. */
  pandocDocx: async (_context, markdown) => base64(await pandocDocx(markdown)),
  /** The .docx files LibreOffice makes of Markdown texts, as base64, by name. */
  libreOfficeDocx: async (_context, markdowns) =>
    Object.fromEntries(Object.entries(await libreOfficeDocx(markdowns)).map(([k, v]) => [k, base64(v)])),
};
