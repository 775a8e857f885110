/** Which bundled example text to load. */
export type ExampleKind = 'prose' | 'screenplay';

/** Loads the text of a bundled example work from its own chunk. */
export async function loadExampleText(kind: ExampleKind): Promise<string> {
  const module = kind === 'prose' ? await import('./prose-text') : await import('./screenplay-text');
  return module.EXAMPLE_TEXT;
}
