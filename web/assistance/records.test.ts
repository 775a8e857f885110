import { describe, expect, it } from 'vitest';
import { AssistanceCode } from './errors';
import { BARE_AUTHORIZATION_URL, readAuthorizationRecord, readConnectionRecord, readInferenceRecord } from './records';

const models = [{ id: 'm1', name: 'Modèle un' }];
const base = { phase: 'connected', csrf: 'a'.repeat(64), models, account: 'autrice@example.test' };
const profiles = [
  { id: 'p1', label: 'Autrice', phase: 'connected' },
  { id: 'p2', label: 'Atelier', phase: 'disconnected' },
];

describe('connection record', () => {
  it.each([
    ['the four members', base],
    ['every optional member', { ...base, retention: 'remembered', profiles, profileId: 'p2' }],
    ['profiles without a selection', { ...base, profiles }],
    ['no model at all', { ...base, models: [], phase: 'identity-only' }],
    ['100 models', { ...base, models: Array.from({ length: 100 }, (_, i) => ({ id: `m${i}`, name: `M ${i}` })) }],
    ['a model id of 160 characters', { ...base, models: [{ id: 'x'.repeat(160), name: 'x' }] }],
  ])('accepts %s', (_, record) => {
    expect(readConnectionRecord(record)).toEqual(record);
  });

  it('reads the absence of assistance as no record', () => {
    expect(readConnectionRecord({ available: false })).toBeNull();
  });

  it.each([
    ['an extra member "debug"', { ...base, debug: true }],
    ['profileId without profiles', { ...base, profileId: 'p1' }],
    ['profileId naming no listed account', { ...base, profiles, profileId: 'p3' }],
    ['101 models', { ...base, models: Array.from({ length: 101 }, (_, i) => ({ id: `m${i}`, name: `M ${i}` })) }],
    ['two models with one id', { ...base, models: [models[0], { id: 'm1', name: 'Autre' }] }],
    ['a model id of 161 characters', { ...base, models: [{ id: 'x'.repeat(161), name: 'x' }] }],
    ['a label holding a tab', { ...base, account: 'autrice\tatelier' }],
    ['a blank account', { ...base, account: '   ' }],
    ['a model with an extra member', { ...base, models: [{ ...models[0], default: true }] }],
    ['an unknown phase', { ...base, phase: 'online' }],
    ['an unknown retention', { ...base, retention: 'forever' }],
    ['a session token with a space', { ...base, csrf: 'a b' }],
    ['a missing member', { phase: 'connected', csrf: 'a', models }],
    ['21 profiles', { ...base, profiles: Array.from({ length: 21 }, (_, i) => ({ id: `p${i}`, label: 'A', phase: 'connected' })) }],
    ['two profiles with one id', { ...base, profiles: [profiles[0], { ...profiles[1], id: 'p1' }] }],
    ['an unpaired surrogate in a name', { ...base, models: [{ id: 'm', name: 'x\ud800' }] }],
    ['available true', { available: true }],
    ['an array', [base]],
    ['a borrowed prototype member', JSON.parse('{"__proto__":{},"phase":"connected","csrf":"a","models":[],"account":"a"}')],
  ])('refuses %s', (_, record) => {
    expect(() => readConnectionRecord(record)).toThrow(AssistanceCode.hostInvalid);
  });
});

describe('authorization record', () => {
  const q = '?client_id=mirl&state=s&code_challenge=c';
  it.each([BARE_AUTHORIZATION_URL, `${BARE_AUTHORIZATION_URL}${q}`])('accepts %s', (url) => {
    expect(readAuthorizationRecord({ url })).toBe(url);
  });
  it.each([
    ['an explicit port 443', `https://auth.openai.com:443/api/accounts/authorize${q}`],
    ['a fragment', `${BARE_AUTHORIZATION_URL}${q}#x`],
    ['an empty fragment', `${BARE_AUTHORIZATION_URL}#`],
    ['a trailing "/" after the path', `${BARE_AUTHORIZATION_URL}/${q}`],
    ['another host', `https://auth.example.test/api/accounts/authorize${q}`],
    ['a look-alike host', `https://auth.openai.com.example.test/api/accounts/authorize`],
    ['a user part', `https://me@auth.openai.com/api/accounts/authorize`],
    ['plain http', `http://auth.openai.com/api/accounts/authorize`],
    ['an upper-case host', `https://AUTH.openai.com/api/accounts/authorize`],
    ['a path written with a dot segment', `https://auth.openai.com/api/x/../accounts/authorize`],
    ['16385 characters', `${BARE_AUTHORIZATION_URL}?${'a'.repeat(16384 - BARE_AUTHORIZATION_URL.length)}`],
  ])('refuses %s', (_, url) => {
    expect(() => readAuthorizationRecord({ url })).toThrow(AssistanceCode.hostInvalid);
  });
  it('refuses a record with another member', () => {
    expect(() => readAuthorizationRecord({ url: BARE_AUTHORIZATION_URL, next: 1 })).toThrow(AssistanceCode.hostInvalid);
  });
});

describe('inference record', () => {
  it('answers the text', () => expect(readInferenceRecord({ text: 'OK' })).toBe('OK'));
  it('refuses a text over 1600000 characters as a limit', () => {
    expect(() => readInferenceRecord({ text: 'x'.repeat(1_600_001) })).toThrow(AssistanceCode.limit);
  });
  it.each([{ text: 1 }, { text: 'a', usage: {} }, { text: 'x\udc00' }, {}])('refuses %j', (record) => {
    expect(() => readInferenceRecord(record)).toThrow(AssistanceCode.hostInvalid);
  });
});
