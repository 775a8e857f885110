import type { ImportDraft, WorkDetails } from '../../model';
import type { ExampleId } from '../../storage';
import { checkNovellaEdition, novellaDraft, screenplayDraft } from './drafts';

/** Which bundled example text to load. */
export type ExampleKind = 'prose' | 'screenplay';

/** Loads the text of a bundled example work from its own chunk. */
export async function loadExampleText(kind: ExampleKind): Promise<string> {
  const module = kind === 'prose' ? await import('./prose-text') : await import('./screenplay-text');
  return module.EXAMPLE_TEXT;
}

/** An example work the Library installs once per device. */
export interface BundledExample {
  readonly id: ExampleId;
  /** Details stored with the work (written where the work lacks them). */
  readonly details: WorkDetails;
  /** Loads and cuts the example's text into an import draft. */
  load(): Promise<ImportDraft>;
}

/** The prose example: a novella in fourteen chapters. */
export const NOVELLA_EXAMPLE: BundledExample = {
  id: 'youth-31547-v1',
  details: {
    author: 'Maren Holt',
    summary: 'À seize ans, Wren hérite de l’horloge des marées de son village et découvre pourquoi elle retarde.',
    language: 'en',
  },
  async load() {
    const text = await loadExampleText('prose');
    await checkNovellaEdition(text);
    return novellaDraft(text);
  },
};

/** The screenplay example: a short film in Fountain syntax. */
export const SCREENPLAY_EXAMPLE: BundledExample = {
  id: 'sintel-draft4-v1',
  details: {
    author: 'Théo Lindqvist',
    summary:
      'Court métrage : la dernière semaine d’un bac à chaîne et de sa passeuse, racontée par un lycéen toujours en retard. Scénario de Théo Lindqvist, écrit pour Mirl et dédié au domaine public (CC0 1.0).',
    language: 'en',
  },
  async load() {
    return screenplayDraft(await loadExampleText('screenplay'));
  },
};
