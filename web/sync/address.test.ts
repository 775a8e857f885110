import { describe, expect, it } from 'vitest';
import { roomAddress, validateRelayAddress } from './address';

describe('relay address rule', () => {
  it.each(['wss://relay.example/relay', 'wss://relay.example:8443/relay/', 'ws://127.0.0.1:8080/relay', 'ws://localhost/relay', 'ws://[::1]:9/relay'])(
    'accepts %s',
    (address) => expect(validateRelayAddress(address)).toBe(address),
  );

  it.each([
    'ws://relay.example/relay',
    'ws://127.0.0.2/relay',
    'ws://localhost.example/relay',
    'wss://relay.example/relay?room=1',
    'wss://relay.example/relay?',
    'wss://relay.example/relay#',
    'wss://me:secret@relay.example/relay',
    'https://relay.example/relay',
    'not a url',
    42,
  ])('refuses %s with MIRL_INSECURE_RELAY', (address) => {
    expect(() => validateRelayAddress(address)).toThrow('MIRL_INSECURE_RELAY');
  });

  it('forms the room address with one trailing slash removed', () => {
    expect(roomAddress('wss://r.example/relay/', 'R')).toBe('wss://r.example/relay/R');
    expect(roomAddress('wss://r.example/relay', 'R')).toBe('wss://r.example/relay/R');
  });
});
