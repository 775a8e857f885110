import * as Y from 'yjs';
import { createReference, readWorkView, referencesMap, setReferenceArchived } from '../model';
import { newWork } from '../model/fixtures';
import { referencesJson } from './export';

test('the cards file lists every card in id order, archived ones too, texts as strings, members in order', () => {
  const doc = newWork();
  const a = createReference(doc, 'character', 'Anna');
  const b = createReference(doc, 'place', 'Le port');
  ((referencesMap(doc).get(b) as Y.Map<unknown>).get('text') as Y.Text).insert(0, 'Brume\n« quai »');
  setReferenceArchived(doc, a, true);
  const text = referencesJson(readWorkView(doc).references);
  const expected = [
    { id: a, kind: 'character', title: 'Anna', text: '', archived: true },
    { id: b, kind: 'place', title: 'Le port', text: 'Brume\n« quai »', archived: false },
  ].sort((x, y) => (x.id < y.id ? -1 : 1));
  expect(text).toBe(JSON.stringify({ version: 1, references: expected }, null, 2));
  expect(Object.keys(JSON.parse(text).references[0])).toEqual(['id', 'kind', 'title', 'text', 'archived']);
  expect(text.split('\n')[1]).toBe('  "version": 1,');
});
