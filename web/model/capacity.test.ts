import { capacityMessage } from './capacity';

test.each([
  ['MIRL_WORK_CAPACITY', 'change', true],
  ['MIRL_WORK_CAPACITY', 'archiveOpen', true],
  ['MIRL_ARCHIVE_TOO_LARGE', 'archive', true],
  ['MIRL_WORKSHOP_TOO_LARGE', 'archiveOpen', true],
  ['MIRL_ARCHIVE_TOO_LARGE', 'change', false],
  ['MIRL_WORKSHOP_TOO_LARGE', 'import', false],
  ['MIRL_LIBRARY_BUSY', 'change', false],
] as const)('%s in %s', (code, context, shown) => {
  const fr = capacityMessage(new Error(code), 'fr', context);
  expect(fr !== null).toBe(shown);
  if (shown) expect(capacityMessage(code, 'en', context)).not.toBe(fr);
});
