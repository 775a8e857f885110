import { describe, expect, it } from 'vitest';
import { checkRelayEndpoint, chooseRelayEndpoint, nativeRelayEndpoint } from './relay';

describe('relay endpoint', () => {
  it.each([
    ['wss://relay.example.org/relay', 'wss://relay.example.org/relay'],
    ['wss://relay.example.org:8443/relay', 'wss://relay.example.org:8443/relay'],
    ['ws://relay.example.org/relay', null],
    ['wss://relay.example.org/relay/', null],
    ['wss://relay.example.org/Relay', null],
    ['wss://user:pw@relay.example.org/relay', null],
    ['wss://relay.example.org/relay?', null],
    ['wss://relay.example.org/relay#x', null],
    ['wss://RELAY.example.org/relay', null],
    ['wss://relay.example.org:443/relay', null],
    ['wss://relay.example.org/./relay', null],
    ['not a url', null],
    [42, null],
  ])('native %s', (value, expected) => {
    expect(nativeRelayEndpoint(value)).toBe(expected);
  });

  it.each([
    ['https:', 'mirl.example.org', 'wss://mirl.example.org/relay'],
    ['http:', 'localhost:8080', 'ws://localhost:8080/relay'],
    ['http:', '127.0.0.1:5173', 'ws://127.0.0.1:5173/relay'],
    ['http:', '[::1]:5173', 'ws://[::1]:5173/relay'],
  ])('page on %s//%s', (protocol, host, expected) => {
    expect(chooseRelayEndpoint({ packaged: false, location: { protocol, host } })).toBe(expected);
  });

  it('refuses an unencrypted relay off this machine', () => {
    expect(() => chooseRelayEndpoint({ packaged: false, location: { protocol: 'http:', host: 'mirl.lan' } })).toThrow('MIRL_INSECURE_RELAY');
    expect(() => checkRelayEndpoint('ws://192.168.1.2/relay')).toThrow('MIRL_INSECURE_RELAY');
    expect(checkRelayEndpoint(null)).toBeNull();
  });

  it('uses only the host address when packaged', () => {
    const location = { protocol: 'https:', host: 'mirl.example.org' };
    expect(chooseRelayEndpoint({ packaged: true, nativeRelay: 'wss://r.example.org/relay', location })).toBe('wss://r.example.org/relay');
    expect(chooseRelayEndpoint({ packaged: true, nativeRelay: undefined, location })).toBeNull();
  });
});
