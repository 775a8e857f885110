/** The page side of the writer commands: typed calls that answer bytes. */
import { commands } from 'vitest/browser';

declare module 'vitest/browser' {
  interface BrowserCommands {
    pandocDocx: (markdown: string) => Promise<string>;
    libreOfficeDocx: (markdowns: Record<string, string>) => Promise<Record<string, string>>;
  }
}

const bytes = (b64: string) => Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));

/** The .docx pandoc makes of `markdown`. */
export async function pandocDocx(markdown: string): Promise<Uint8Array> {
  return bytes(await commands.pandocDocx(markdown));
}

/** The .docx files LibreOffice makes of each Markdown text, by name. */
export async function libreOfficeDocx(markdowns: Record<string, string>): Promise<Record<string, Uint8Array>> {
  const made = await commands.libreOfficeDocx(markdowns);
  return Object.fromEntries(Object.entries(made).map(([k, v]) => [k, bytes(v)]));
}
