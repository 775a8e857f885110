/** Browser-test commands that run the independent Word writers on the Node side. */
export declare const importCommands: {
  pandocDocx: (context: unknown, markdown: string) => Promise<string>;
  libreOfficeDocx: (context: unknown, markdowns: Record<string, string>) => Promise<Record<string, string>>;
};
