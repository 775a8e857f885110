import { afterEach, describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { decodeBase64Url, encodeBase64Url } from './base64url';
import { PresenceShare } from './presence-share';
import { encodePresenceEntry, readPresenceUpdate } from './presence-state';
import { ManualClock } from './testing';

const shares: PresenceShare[] = [];
afterEach(() => {
  for (const share of shares.splice(0)) share.close();
});

/** A presence on a document with a fixed client id, recording what it sends. */
function presence(client: number, clock = new ManualClock()) {
  const doc = new Y.Doc();
  doc.clientID = client;
  const sent: { update: string; sentAt: number }[] = [];
  const share = new PresenceShare(doc, async (update, sentAt) => void sent.push({ update, sentAt }), clock);
  shares.push(share);
  return { share, sent, clock, doc };
}

const b64 = (client: number, clock: number, state: unknown) => encodeBase64Url(encodePresenceEntry(client, clock, state as object | null));
const position = { type: { client: 7, clock: 3 }, tname: null, item: { client: 9, clock: 12 }, assoc: 0 };
const cursor = { anchor: position, head: { ...position, assoc: -1 } };
const user = { name: 'Lou · 0000002a' };

describe('PresenceShare, local state', () => {
  it('shares nothing until a name is chosen, then the name with its id and the palette colour', async () => {
    const { share, sent, clock } = presence(42);
    expect(share.sharing).toBe(false);
    expect(share.participants).toEqual([]);
    share.enable(`${'é'.repeat(48)}   `);
    expect(share.sharing).toBe(true);
    // 42 % 5 = 2.
    expect(share.awareness.getLocalState()).toEqual({ user: { name: `${'é'.repeat(48)} · 0000002a`, color: '#917021', colorLight: '#91702133' } });
    expect(share.participants).toEqual([{ id: 42, name: `${'é'.repeat(48)} · 0000002a`, own: true }]);
    // Announced 200 ms after the change, once.
    expect(sent).toHaveLength(0);
    await clock.advance(199);
    expect(sent).toHaveLength(0);
    await clock.advance(1);
    expect(sent).toHaveLength(1);
    expect(sent[0].sentAt).toBe(clock.now());
    expect(readPresenceUpdate(decodeBase64Url(sent[0].update))?.state?.user.name).toBe(`${'é'.repeat(48)} · 0000002a`);
  });

  it.each([
    ['49 characters', 'a'.repeat(49)],
    ['a blank name', '   '],
    ['a tab inside', 'Lou\tM'],
    ['a delete character', 'Lou\u007f'],
  ])('refuses %s with MIRL_INVALID_PRESENCE_NAME', (_name, name) => {
    const { share } = presence(1);
    expect(() => share.enable(name)).toThrow('MIRL_INVALID_PRESENCE_NAME');
    expect(share.sharing).toBe(false);
  });

  it('refuses a name once closed', () => {
    const { share } = presence(1);
    share.close();
    expect(() => share.enable('Lou')).toThrow('MIRL_INVALID_PRESENCE_NAME');
  });

  it('sends the withdrawal at once when presence stops, and the other side forgets the client', async () => {
    const a = presence(10);
    const b = presence(11, a.clock);
    a.share.enable('Ana');
    await a.clock.advance(200);
    expect(b.share.receive(a.sent[0].update, a.sent[0].sentAt)).toBe(true);
    expect(b.share.participants.map((p) => p.name)).toEqual(['Ana · 0000000a']);
    a.share.disable();
    expect(a.sent).toHaveLength(2);
    expect(readPresenceUpdate(decodeBase64Url(a.sent[1].update))?.state).toBeNull();
    expect(b.share.receive(a.sent[1].update, a.sent[1].sentAt)).toBe(true);
    expect(b.share.participants).toEqual([]);
  });

  it('tells two clients with the same name apart by their ids, and forgets the others on a disconnection', async () => {
    const a = presence(0x1234);
    const b = presence(0xabcdef01, a.clock);
    const c = presence(77, a.clock);
    for (const side of [a, b, c]) side.share.enable('Camille');
    await a.clock.advance(200);
    for (const from of [a, b]) c.share.receive(from.sent[0].update, from.sent[0].sentAt);
    expect(c.share.participants).toEqual([
      { id: 77, name: 'Camille · 0000004d', own: true },
      { id: 0x1234, name: 'Camille · 00001234', own: false },
      { id: 0xabcdef01, name: 'Camille · abcdef01', own: false },
    ]);
    c.share.disconnected();
    expect(c.share.participants.map((p) => p.id)).toEqual([77]);
    a.share.announce(true);
    expect(c.share.receive(a.sent.at(-1)!.update, a.clock.now())).toBe(true);
    expect(c.share.participants.map((p) => p.id)).toEqual([77, 0x1234]);
  });

  it('tells its listeners of a new participant but not of a cursor that moves', () => {
    const { share, clock } = presence(5);
    let calls = 0;
    share.subscribe(() => calls++);
    expect(share.receive(b64(6, 1, { user }), clock.now())).toBe(true);
    expect(calls).toBe(1);
    expect(share.receive(b64(6, 2, { user, cursor }), clock.now())).toBe(true);
    expect(calls).toBe(1);
  });
});

describe('PresenceShare, received states', () => {
  const clientId = 42;
  it.each([
    ['a state with a cursor', b64(clientId, 1, { user, cursor }), 0, true],
    ['a state without a cursor', b64(clientId, 1, { user }), 0, true],
    ['a withdrawal of an unknown client', b64(clientId, 1, null), 0, true],
    ['a message 31 s old', b64(clientId, 1, { user }), -31_000, false],
    ['a message 6 s ahead', b64(clientId, 1, { user }), 6000, false],
    ['a member besides user and cursor', b64(clientId, 1, { user, extra: 1 }), 0, false],
    ['a cursor with another member', b64(clientId, 1, { user, cursor: { ...cursor, focus: true } }), 0, false],
    ['a cursor without its head', b64(clientId, 1, { user, cursor: { anchor: position } }), 0, false],
    ['no user', b64(clientId, 1, { cursor }), 0, false],
    ['a blank name', b64(clientId, 1, { user: { name: '  ' } }), 0, false],
    ['a 61-character name', b64(clientId, 1, { user: { name: 'n'.repeat(61) } }), 0, false],
    ['a line break in the name', b64(clientId, 1, { user: { name: 'Lou\nX' } }), 0, false],
    ['a position of neither type nor name', b64(clientId, 1, { user, cursor: { anchor: { item: position.item }, head: position } }), 0, false],
    ['a position with assoc 1', b64(clientId, 1, { user, cursor: { anchor: { ...position, assoc: 1 }, head: position } }), 0, false],
    ['a type name of 161 characters', b64(clientId, 1, { user, cursor: { anchor: { tname: 't'.repeat(161) }, head: position } }), 0, false],
    ['an id above 32 bits', b64(clientId, 1, { user, cursor: { anchor: { type: { client: 2 ** 32, clock: 0 } }, head: position } }), 0, false],
    ['an empty update', encodeBase64Url(new Uint8Array()), 0, false],
  ])('%s', (_name, update, age, taken) => {
    const { share, clock } = presence(1);
    expect(share.receive(update, clock.now() + age)).toBe(taken);
    if (!taken) expect(share.awareness.getStates().size).toBe(0);
  });

  it.each([
    ['two entries', [2, 42, 1, 4, ...new TextEncoder().encode('null'), 43, 1, 4, ...new TextEncoder().encode('null')]],
    ['a byte after the entry', [...encodePresenceEntry(42, 1, { user }), 0]],
    ['a longer form of a number', [1, 0xaa, 0x00, 1, 4, ...new TextEncoder().encode('null')]],
    ['a client id above 32 bits', [1, 0x80, 0x80, 0x80, 0x80, 0x10, 1, 4, ...new TextEncoder().encode('null')]],
    ['a cut state', [...encodePresenceEntry(42, 1, { user })].slice(0, -1)],
    ['state JSON that is an array', [...encodePresenceEntry(42, 1, [] as unknown as object)]],
    ['a __proto__ member', [1, 42, 1, ...(() => {
      const json = new TextEncoder().encode(`{"user":{"name":"Lou"},"__proto__":{"user":1}}`);
      return [json.length, ...json];
    })()]],
  ])('ignores an update with %s', (_name, bytes) => {
    const { share, clock } = presence(1);
    expect(share.receive(encodeBase64Url(Uint8Array.from(bytes)), clock.now())).toBe(false);
    expect(share.awareness.getStates().size).toBe(0);
  });

  it('shows a state in the colour its id has here, not the one it carries, and keeps only name and cursor', () => {
    const { share, clock } = presence(1);
    expect(share.receive(b64(43, 1, { user: { name: 'Lou · 0000002b', color: '#ff0000', colorLight: '#ff000033', role: 'x' }, cursor }), clock.now())).toBe(true);
    // 43 % 5 = 3.
    expect(share.awareness.getStates().get(43)).toEqual({ user: { name: 'Lou · 0000002b', color: '#257a67', colorLight: '#257a6733' }, cursor });
  });

  it('ignores its own client id, and new clients once 65 are known with the local one', () => {
    const { share, clock } = presence(1);
    share.enable('Moi');
    expect(share.receive(b64(1, 99, { user: { name: 'Usurpateur' } }), clock.now())).toBe(false);
    expect(share.awareness.getLocalState()?.user.name).toBe('Moi · 00000001');
    for (let id = 100; id < 164; id++) expect(share.receive(b64(id, 1, { user: { name: `P${id}` } }), clock.now())).toBe(true);
    expect(share.receive(b64(500, 1, { user: { name: 'Un de trop' } }), clock.now())).toBe(false);
    // A known client still renews its state.
    expect(share.receive(b64(100, 2, { user: { name: 'P100 bis' } }), clock.now())).toBe(true);
    expect(share.participants).toHaveLength(65);
  });

  it('takes nothing once closed, and never throws on garbage', () => {
    const { share, clock } = presence(1);
    expect(share.receive('%%%', clock.now())).toBe(false);
    expect(share.receive(b64(2, 1, { user }), Number.NaN)).toBe(false);
    share.close();
    expect(share.receive(b64(2, 1, { user }), clock.now())).toBe(false);
  });
});
