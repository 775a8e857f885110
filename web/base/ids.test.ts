import { isRecordId, isUuid, isUuidV4 } from './ids';

test.each([
  ['a random UUID', '0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d', true, true, true],
  ['a UUID of another version', '0a1b2c3d-4e5f-1a6b-8c7d-9e0f1a2b3c4d', true, false, true],
  ['a wrong variant', '0a1b2c3d-4e5f-4a6b-cc7d-9e0f1a2b3c4d', true, false, true],
  ['upper case', '0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D', false, false, false],
  ['hyphens out of place', '0a1b2c3d4-e5f-4a6b-8c7d-9e0f1a2b3c4d', false, false, true],
  ['one character short', '0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4', false, false, false],
  ['not a string', 42, false, false, false],
])('%s', (_name, value, uuid, v4, record) => {
  expect([isUuid(value), isUuidV4(value), isRecordId(value)]).toEqual([uuid, v4, record]);
});
