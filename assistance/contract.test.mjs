// The records the program reads and answers, by the contract's rules.
import { describe, expect, test } from 'bun:test';
import {
  isAuthorizationAddress,
  isConnectionRecord,
  isInferenceRecord,
  isLabel,
  isModelId,
  isRequestId,
  readConnectRequest,
  readInferenceRequest,
} from './contract.mjs';
import { readDescriptor } from './descriptor.mjs';
import { readSettings } from './settings.mjs';
import { parseStrictJson } from './strict-json.mjs';

const record = (extra = {}) => ({ phase: 'connected', csrf: 'abc_DEF-1', models: [{ id: 'm', name: 'M' }], account: 'A', ...extra });
const models = (n) => Array.from({ length: n }, (_, i) => ({ id: `m${i}`, name: `Model ${i}` }));

describe('connection record', () => {
  test.each([
    ['the four members', record(), true],
    ['with retention, profiles and profileId', record({ retention: 'remembered', profiles: [{ id: 'p1', label: 'A', phase: 'connected' }], profileId: 'p1' }), true],
    ['an extra member "debug"', record({ debug: true }), false],
    ['profileId without profiles', record({ profileId: 'p1' }), false],
    ['profileId not among the profiles', record({ profiles: [{ id: 'p1', label: 'A', phase: 'connected' }], profileId: 'p2' }), false],
    ['100 models', record({ models: models(100) }), true],
    ['101 models', record({ models: models(101) }), false],
    ['two models with one id', record({ models: [{ id: 'm', name: 'A' }, { id: 'm', name: 'B' }] }), false],
    ['a model id of 161 characters', record({ models: [{ id: 'x'.repeat(161), name: 'M' }] }), false],
    ['a model name holding a tab', record({ models: [{ id: 'm', name: 'a\tb' }] }), false],
    ['a blank account', record({ account: ' \u00a0' }), false],
    ['an unknown phase', record({ phase: 'ready' }), false],
    ['an unknown retention', record({ retention: 'kept' }), false],
    ['21 profiles', record({ profiles: Array.from({ length: 21 }, (_, i) => ({ id: `p${i}`, label: 'A', phase: 'connected' })) }), false],
    ['a session token with a dot', record({ csrf: 'a.b' }), false],
  ])('%s', (_, value, valid) => expect(isConnectionRecord(value)).toBe(valid));
});

describe('text rules', () => {
  test('labels, model ids and request ids', () => {
    expect(isLabel('Compte')).toBe(true);
    expect(isLabel('a\u007fb')).toBe(false);
    expect(isLabel('\ud800')).toBe(false);
    expect(isLabel('x'.repeat(256))).toBe(true);
    expect(isLabel('x'.repeat(257))).toBe(false);
    expect(isModelId('x'.repeat(160))).toBe(true);
    expect(isRequestId('0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d')).toBe(true);
    expect(isRequestId('0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D')).toBe(false);
    expect(isRequestId('0a1b2c3d-4e5f-3a6b-8c7d-9e0f1a2b3c4d')).toBe(false);
  });

  test.each([
    ['https://auth.openai.com/api/accounts/authorize?client_id=a&state=b', true],
    ['https://auth.openai.com:443/api/accounts/authorize?x=1', false],
    ['https://auth.openai.com/api/accounts/authorize?x=1#f', false],
    ['https://auth.openai.com/api/accounts/authorize/?x=1', false],
    ['https://auth.openai.com/api/accounts/authorize', false],
    ['https://AUTH.openai.com/api/accounts/authorize?x=1', false],
    ['https://user@auth.openai.com/api/accounts/authorize?x=1', false],
    ['http://auth.openai.com/api/accounts/authorize?x=1', false],
    ['https://auth.openai.com/api/accounts/authorize?x=a b', false],
  ])('authorization address %s', (url, valid) => expect(isAuthorizationAddress(url, 'auth.openai.com')).toBe(valid));
});

describe('requests', () => {
  test('connect and inference requests', () => {
    expect(readConnectRequest({})).toEqual({ remember: false, newProfile: false });
    expect(readConnectRequest({ remember: true, newProfile: true })).toEqual({ remember: true, newProfile: true });
    expect(readConnectRequest({ remember: 'yes' })).toBeNull();
    expect(readConnectRequest({ other: true })).toBeNull();
    expect(readInferenceRequest({ model: 'm', instructions: 'i', input: 'x' })).toEqual({ model: 'm', instructions: 'i', input: 'x' });
    expect(readInferenceRequest({ model: 'm', input: 'x', instructions: 'i' })).toBeNull();
    expect(readInferenceRequest({ model: 'm', instructions: 'i'.repeat(8001), input: 'x' })).toBeNull();
    expect(readInferenceRequest({ model: 'm', instructions: 'i', input: 'x'.repeat(450001) })).toBeNull();
    expect(isInferenceRecord({ text: 'x'.repeat(1600000) })).toBe(true);
    expect(isInferenceRecord({ text: 'x'.repeat(1600001) })).toBe(false);
  });
});

describe('launch descriptor and settings', () => {
  const cap = 'a'.repeat(64);
  const id = 'urn:uuid:0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d';
  test.each([
    [`{"version":1,"capability":"${cap}","hostId":"${id}","storageDirectory":"/s"}`, true],
    [`{"capability":"${cap}","version":1,"hostId":"${id}","storageDirectory":"/s"}`, false],
    [`{"version":2,"capability":"${cap}","hostId":"${id}","storageDirectory":"/s"}`, false],
    [`{"version":1,"capability":"${cap.toUpperCase()}","hostId":"${id}","storageDirectory":"/s"}`, false],
    [`{"version":1,"capability":"${cap}","hostId":"${id}","storageDirectory":"relative"}`, false],
    [`{"version":1,"capability":"${cap}","hostId":"${id}","storageDirectory":"/s","extra":1}`, false],
    [`{"version":1,"version":1,"capability":"${cap}","hostId":"${id}","storageDirectory":"/s"}`, false],
  ])('descriptor %s', (line, valid) => expect(readDescriptor(line) !== null).toBe(valid));

  test('settings default to the provider and accept only https or loopback addresses', () => {
    expect(readSettings({})).toMatchObject({ tokenUrl: 'https://auth.openai.com/oauth/token', apiUrl: 'https://api.openai.com/v1' });
    expect(readSettings({ MIRL_ASSISTANCE_API_URL: 'http://127.0.0.1:9/v1/' }).apiUrl).toBe('http://127.0.0.1:9/v1');
    for (const env of [
      { MIRL_ASSISTANCE_TOKEN_URL: 'http://provider.example/token' },
      { MIRL_ASSISTANCE_API_URL: 'https://user:pw@api.example/v1' },
      { MIRL_ASSISTANCE_AUTHORIZE_URL: 'http://127.0.0.1/api/accounts/authorize' },
      { MIRL_ASSISTANCE_AUTHORIZE_URL: 'https://auth.example:8443/api/accounts/authorize' },
      { MIRL_ASSISTANCE_CALLBACK_PORT: '70000' },
      { MIRL_ASSISTANCE_CLIENT_ID: 'a b' },
    ]) {
      expect(() => readSettings(env)).toThrow(/Invalid setting/);
    }
  });
});

describe('strict JSON', () => {
  test.each([
    ['{"a":1,"b":[true,null,"x"]}', true],
    [' [] ', true],
    ['{"a":1,"a":2}', false],
    ['{"a":{"b":1,"b":1}}', false],
    ['{"a":1,"\\u0061":2}', false],
    ['{"a":1}x', false],
    ['{"a":01}', false],
    ['"\\x"', false],
    ['[' + '['.repeat(64) + ']'.repeat(65), false],
  ])('%s', (text, valid) => {
    if (valid) expect(parseStrictJson(text)).toEqual(JSON.parse(text));
    else expect(() => parseStrictJson(text)).toThrow();
  });
});
