import { checkArchiveData } from './archive-data';

const vid = '0123abcd-0000-4000-8000-00000000abcd';
const u = (head: number, size = 1) => ({ head, bytes: new Uint8Array(size) });
const v = (head: number, id = vid) => ({ id, head, createdAt: 1, kind: 'manual', label: '' });

test.each<[string, unknown, string | null]>([
  ['one update, one version', { updates: [u(1), u(5)], versions: [v(5)] }, null],
  ['no update', { updates: [], versions: [] }, 'MIRL_INVALID_ARCHIVE'],
  ['heads not increasing', { updates: [u(2), u(2)], versions: [] }, 'MIRL_INVALID_ARCHIVE'],
  ['head zero', { updates: [u(0)], versions: [] }, 'MIRL_INVALID_ARCHIVE'],
  ['empty update', { updates: [u(1, 0)], versions: [] }, 'MIRL_INVALID_ARCHIVE'],
  ['version at an unknown head', { updates: [u(1)], versions: [v(2)] }, 'MIRL_INVALID_ARCHIVE'],
  ['repeated version id', { updates: [u(1)], versions: [v(1), v(1)] }, 'MIRL_INVALID_ARCHIVE'],
  ['malformed version', { updates: [u(1)], versions: [{ ...v(1), kind: 'other' }] }, 'MIRL_INVALID_VERSION'],
  ['extra member', { updates: [u(1)], versions: [], title: 'x' }, 'MIRL_INVALID_ARCHIVE'],
  ['too large', { updates: [u(1, 33_554_432 - 12), u(2)], versions: [] }, 'MIRL_ARCHIVE_TOO_LARGE'],
  ['exactly at the bound', { updates: [u(1, 33_554_432 - 12)], versions: [] }, null],
])('%s', (_name, data, expected) => {
  if (expected === null) expect(() => checkArchiveData(data)).not.toThrow();
  else expect(() => checkArchiveData(data)).toThrow(expected);
});
