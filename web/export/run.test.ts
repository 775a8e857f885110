import { buildExport } from './build';
import { manuscriptOf } from './fixtures';
import { readExportReply } from './run';

const pk = new Uint8Array(22);

test.each<[string, unknown, string, ('docx' | 'fountain')?]>([
  ['a byte array', { bytes: new Uint8Array([1]) }, 'ok'],
  ['a Word file of 22 bytes', { bytes: pk }, 'ok', 'docx'],
  ['a Word file shorter than a ZIP end record', { bytes: new Uint8Array(21) }, 'MIRL_EXPORT_FAILED', 'docx'],
  ['empty bytes', { bytes: new Uint8Array(0) }, 'MIRL_EXPORT_FAILED'],
  ['a plain array', { bytes: [1, 2, 3] }, 'MIRL_EXPORT_FAILED'],
  ['another typed array', { bytes: new Uint16Array(30) }, 'MIRL_EXPORT_FAILED'],
  ['an extra member', { bytes: new Uint8Array(30), more: 1 }, 'MIRL_EXPORT_FAILED'],
  ['bytes and an error', { bytes: new Uint8Array(30), error: 'MIRL_EXPORT_LIMIT' }, 'MIRL_EXPORT_FAILED'],
  ['a shown code', { error: 'MIRL_EXPORT_LIMIT' }, 'MIRL_EXPORT_LIMIT'],
  ['the characters code', { error: 'MIRL_EXPORT_CHARACTERS' }, 'MIRL_EXPORT_CHARACTERS'],
  ['the syntax code', { error: 'MIRL_SCREENPLAY_SYNTAX' }, 'MIRL_SCREENPLAY_SYNTAX'],
  ['a code the page does not show', { error: 'MIRL_INVALID_SERIES' }, 'MIRL_EXPORT_FAILED'],
  ['an unknown code', { error: 'MIRL_SOMETHING' }, 'MIRL_EXPORT_FAILED'],
  ['nothing', null, 'MIRL_EXPORT_FAILED'],
  ['an object with another prototype', Object.create({ bytes: new Uint8Array(30) }), 'MIRL_EXPORT_FAILED'],
])('a reply with %s', (_, reply, expected, format = 'fountain') => {
  let outcome = 'ok';
  try {
    readExportReply(reply, format);
  } catch (e) {
    outcome = (e as Error).message;
  }
  expect(outcome).toBe(expected);
});

test.each<[string, unknown, string]>([
  ['an unknown format', { manuscript: manuscriptOf({ C: ['x'] }), language: 'fr', format: 'pdf' }, 'MIRL_EXPORT_FAILED'],
  ['no manuscript', { language: 'fr', format: 'docx', layout: 'review' }, 'MIRL_EXPORT_FAILED'],
  ['a bad series', { manuscript: { ...manuscriptOf({ C: ['x'] }), series: { kind: 'saga', seasons: [] } }, language: 'fr', format: 'docx', layout: 'review' }, 'MIRL_INVALID_SERIES'],
  ['a blank season title', { manuscript: { ...manuscriptOf({ C: ['x'] }), series: { kind: 'series', seasons: [' '] } }, language: 'fr', format: 'fountain' }, 'MIRL_INVALID_SERIES'],
  ['too many characters', { manuscript: manuscriptOf({ C: ['x'.repeat(8_388_608)] }), language: 'fr', format: 'fountain' }, 'MIRL_EXPORT_LIMIT'],
  ['another language for Word', { manuscript: manuscriptOf({ C: ['x'] }), language: 'de', format: 'docx', layout: 'review' }, 'MIRL_EXPORT_LANGUAGE'],
  ['another language for the copy', { manuscript: manuscriptOf({ C: ['x'] }), language: 'de', format: 'screenplay' }, 'MIRL_EXPORT_LANGUAGE'],
  ['no layout for Word', { manuscript: manuscriptOf({ C: ['x'] }), language: 'fr', format: 'docx' }, 'MIRL_EXPORT_LAYOUT'],
  ['a Fountain file in any language', { manuscript: manuscriptOf({ C: ['x'] }), language: 'de', format: 'fountain' }, 'ok'],
])('a request with %s', (_, request, expected) => {
  const reply = buildExport(request as never);
  expect('bytes' in reply ? 'ok' : reply.error).toBe(expected);
});
