/** Node-side commands of the import benchmark. */
export declare const benchCommands: {
  benchDocx: (context: unknown, characters: number) => Promise<string>;
  benchMarkdown: (context: unknown, characters: number, ascii?: boolean) => string;
  benchPeers: (context: unknown, docx: string, runs: number) => Promise<{ pandocMs: number; pandocCharacters: number; mammothMs: number; mammothCharacters: number }>;
};
