import { checkCatalogEntry, type CatalogEntry } from './catalog-entry';

const id = '0123abcd-0000-4000-8000-00000000abcd';
const base: CatalogEntry = { id, title: 'Titre', createdAt: 0, archived: false, legacy: false, ready: true, initial: null };
const room = 'A'.repeat(43);

test.each<[string, Partial<CatalogEntry> & Record<string, unknown>, string | null]>([
  ['ready entry', {}, null],
  ['new work with initial titles', { ready: false, initial: { chapter: 'Chapitre I', scene: 'Première scène' } }, null],
  ['not ready, nothing to create from', { ready: false }, 'Invalid library entry.'],
  ['ready but still carrying initial titles', { initial: { chapter: 'I', scene: 'S' } }, 'Invalid library entry.'],
  ['ready with a bootstrap', { bootstrap: 'AAA' }, 'Invalid library entry.'],
  ['bootstrap with initial', { ready: false, bootstrap: 'AAA', initial: { chapter: 'I', scene: 'S' } }, 'Invalid library entry.'],
  ['bootstrap that is not canonical base64url', { ready: false, bootstrap: 'AAB' }, 'Invalid library entry.'],
  ['legacy bootstrap', { ready: false, legacy: true, bootstrap: 'AAA' }, 'Invalid imported or paired creation.'],
  ['recovery, not ready', { ready: false, recovery: 'f'.repeat(64) }, null],
  ['recovery with a channel before ready', { ready: false, recovery: 'f'.repeat(64), channel: { version: 1, room, key: room } }, 'Invalid recovered creation.'],
  ['recovery with a channel once ready', { recovery: 'f'.repeat(64), channel: { version: 1, room, key: room } }, null],
  ['legacy recovery', { legacy: true, recovery: 'f'.repeat(64) }, 'Invalid recovered creation.'],
  ['unknown example', { example: 'other' as never }, 'Invalid example provenance.'],
  ['channel key of 31 bytes', { channel: { version: 1, room, key: 'A'.repeat(42) } }, 'Invalid library entry.'],
  ['channel key with padding bits set', { channel: { version: 1, room, key: 'A'.repeat(42) + 'B' } }, 'Invalid library entry.'],
  ['blank title', { title: '  ' }, 'Invalid library entry.'],
  ['title of 161 units', { title: 'x'.repeat(161) }, 'Invalid library entry.'],
  ['unknown field', { colour: 'red' }, 'Invalid library entry.'],
  ['details with an unpaired surrogate', { details: { author: '\ud800' } }, 'MIRL_INVALID_WORK_DETAILS'],
  ['details language', { details: { language: 'de' as never } }, 'MIRL_INVALID_WORK_DETAILS'],
])('%s', (_name, patch, expected) => {
  const check = () => checkCatalogEntry({ ...base, ...patch }, id);
  if (expected === null) expect(check()).toMatchObject(patch);
  else expect(check).toThrow(expected);
});

test('an entry must match the key it is stored under', () => {
  expect(() => checkCatalogEntry(base, id.replace('a', 'b'))).toThrow('Invalid library entry.');
});
