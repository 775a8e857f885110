import type { ReferenceView } from '../model';

/** Name and media type of the cards file. */
export const REFERENCES_FILE = { name: 'references.json', type: 'application/json' } as const;

/**
 * The cards file: every card, archived ones included, in id order, as JSON
 * indented by two spaces, `{ version: 1, references: [...] }`.
 */
export function referencesJson(cards: readonly ReferenceView[]): string {
  const references = [...cards]
    .sort((a, b) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0))
    .map((c) => ({ id: c.id, kind: c.kind, title: c.title, text: c.text.toString(), archived: c.archived }));
  return JSON.stringify({ version: 1, references }, null, 2);
}
