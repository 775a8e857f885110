import { createHash } from 'node:crypto';
import { commitmentBytes, journalCommitment } from './commitment';
import { genesisFileText, genesisSignedBytes, parseGenesisFile, type GenesisRecord } from './genesis';
import { encodePublicKey, signBytes } from './keys';
import { verifyGenesis } from './verify-genesis';
import type { ArchiveData } from '../storage';

const encoder = new TextEncoder();
const hex = (bytes: Uint8Array | string) => createHash('sha256').update(bytes).digest('hex');

/** A record signed by a fresh key over the given hashes. */
async function signedRecord(manuscriptHash: string, journalHash: string): Promise<GenesisRecord> {
  const pair = await crypto.subtle.generateKey({ name: 'ECDSA', namedCurve: 'P-256' }, false, ['sign', 'verify']);
  const unsigned = { version: 1 as const, scope: 'local-unanchored' as const, manuscriptHash, journalHash, publicKey: await encodePublicKey(pair.publicKey) };
  return { ...unsigned, signature: await signBytes(pair.privateKey, genesisSignedBytes(unsigned)) };
}

const data: ArchiveData = {
  updates: [
    { head: 3, bytes: new Uint8Array([1, 2, 3]) },
    { head: 2 ** 40 + 7, bytes: new Uint8Array([9]) },
  ],
  versions: [
    { id: 'bbbbbbbb-0000-4000-8000-000000000000', head: 2 ** 40 + 7, createdAt: 5, kind: 'manual', label: 'Fin' },
    { id: 'aaaaaaaa-0000-4000-8000-000000000000', head: 2 ** 40 + 7, createdAt: 9, kind: 'automatic', label: '' },
    { id: 'cccccccc-0000-4000-8000-000000000000', head: 3, createdAt: 1, kind: 'opening', label: '« é »' },
  ],
};

describe('journal commitment', () => {
  test('lays out domain, count, each head, length and bytes, then the versions by head and id', () => {
    const metadata = encoder.encode(
      JSON.stringify([
        ['cccccccc-0000-4000-8000-000000000000', 3, 1, 'opening', '« é »'],
        ['aaaaaaaa-0000-4000-8000-000000000000', 2 ** 40 + 7, 9, 'automatic', ''],
        ['bbbbbbbb-0000-4000-8000-000000000000', 2 ** 40 + 7, 5, 'manual', 'Fin'],
      ]),
    );
    const expected = Buffer.concat([
      Buffer.from('MIRL/journal-commitment/v1\0', 'latin1'),
      Buffer.from([0, 0, 0, 2]),
      Buffer.from([0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 3, 1, 2, 3]),
      Buffer.from([0, 0, 1, 0, 0, 0, 0, 7, 0, 0, 0, 1, 9]),
      Buffer.from([0, 0, 0, metadata.length]),
      Buffer.from(metadata),
    ]);
    expect(Buffer.from(commitmentBytes(data)).equals(expected)).toBe(true);
  });

  test('refuses a commitment past 33,554,432 bytes before building it', () => {
    // 27 + 4 + 4 + "[]" leave this much for one update's 12 index bytes and data.
    const room = 33_554_432 - 27 - 4 - 4 - 2 - 12;
    const fits = { updates: [{ head: 1, bytes: new Uint8Array(room) }], versions: [] };
    expect(commitmentBytes(fits).length).toBe(33_554_432);
    const over = { updates: [{ head: 1, bytes: new Uint8Array(room + 1) }], versions: [] };
    expect(() => commitmentBytes(over)).toThrow('MIRL_GENESIS_TOO_LARGE');
  });
});

describe('genesis record files', () => {
  let record: GenesisRecord;
  let text: string;
  beforeAll(async () => {
    record = await signedRecord(hex('manuscrit'), await journalCommitment(data));
    text = genesisFileText(record);
  });

  test('the file form is compact JSON in table order and reads back as the record', () => {
    expect(text).toBe(
      `{"version":1,"scope":"local-unanchored","manuscriptHash":"${record.manuscriptHash}","journalHash":"${record.journalHash}","publicKey":"${record.publicKey}","signature":"${record.signature}"}`,
    );
    expect(parseGenesisFile(encoder.encode(text))).toEqual(record);
  });

  test.each([
    ['a trailing newline', (t: string) => t + '\n', 'MIRL_INVALID_GENESIS_ENCODING'],
    ['a space after a colon', (t: string) => t.replace('"version":1', '"version": 1'), 'MIRL_INVALID_GENESIS_ENCODING'],
    ['keys in another order', (t: string) => t.replace('{"version":1,"scope":"local-unanchored"', '{"scope":"local-unanchored","version":1'), 'MIRL_INVALID_GENESIS_ENCODING'],
    ['an escaped character', (t: string) => t.replace('local-unanchored', 'local\\u002dunanchored'), 'MIRL_INVALID_GENESIS_ENCODING'],
    ['a byte-order mark', (t: string) => '\ufeff' + t, 'MIRL_INVALID_GENESIS_ENCODING'],
    ['a duplicated key', (t: string) => t.replace('{"version":1,', '{"version":2,"version":1,'), 'MIRL_INVALID_GENESIS_ENCODING'],
    ['an extra key', (t: string) => t.replace('}', ',"date":1}'), 'MIRL_INVALID_GENESIS'],
    ['version 2', (t: string) => t.replace('"version":1', '"version":2'), 'MIRL_INVALID_GENESIS'],
    ['another scope', (t: string) => t.replace('local-unanchored', 'anchored'), 'MIRL_INVALID_GENESIS'],
    ['an upper-case hash', (t: string) => t.replace(/"manuscriptHash":"./, '"manuscriptHash":"A'), 'MIRL_INVALID_GENESIS'],
    ['a short signature', (t: string) => t.replace(/"signature":"./, '"signature":"'), 'MIRL_INVALID_GENESIS'],
    ['not JSON', () => '{"version":1', 'MIRL_INVALID_GENESIS_ENCODING'],
    ['4097 bytes', () => ' '.repeat(4097), 'MIRL_GENESIS_TOO_LARGE'],
  ])('refuses %s', (_name, change, code) => {
    expect(() => parseGenesisFile(encoder.encode(change(text)))).toThrow(code);
  });

  test('invalid UTF-8 is refused', () => {
    const bytes = encoder.encode(text);
    bytes[bytes.length - 3] = 0xff;
    expect(() => parseGenesisFile(bytes)).toThrow('MIRL_INVALID_GENESIS_ENCODING');
  });

  test('verifies the signature, the exact manuscript bytes and the journal, and tells each apart', async () => {
    const bytes = encoder.encode(text);
    const ok = await verifyGenesis(bytes, encoder.encode('manuscrit'), data);
    expect(ok).toMatchObject({ signatureValid: true, manuscript: 'match', journal: 'match' });
    expect(ok.fingerprint).toBe(hex(Buffer.from(record.publicKey, 'base64url')));

    expect(await verifyGenesis(bytes)).toMatchObject({ signatureValid: true, manuscript: 'unchecked', journal: 'unchecked' });
    const other = { ...data, versions: data.versions.slice(1) };
    expect(await verifyGenesis(bytes, encoder.encode('manuscrit\n'), other)).toMatchObject({ manuscript: 'mismatch', journal: 'mismatch' });
    expect(await verifyGenesis(bytes, new Uint8Array(33_554_433), { updates: [], versions: [] })).toMatchObject({ manuscript: 'invalid', journal: 'invalid' });
  });

  test('a record whose hash was changed by one character keeps its shape but no longer verifies', async () => {
    for (const field of ['manuscriptHash', 'journalHash'] as const) {
      const value = record[field];
      const changed = { ...record, [field]: (value[0] === '0' ? '1' : '0') + value.slice(1) };
      const result = await verifyGenesis(encoder.encode(genesisFileText(changed)));
      expect(result.signatureValid).toBe(false);
    }
    const otherKey = await signedRecord(record.manuscriptHash, record.journalHash);
    const swapped = await verifyGenesis(encoder.encode(genesisFileText({ ...record, publicKey: otherKey.publicKey })));
    expect(swapped.signatureValid).toBe(false);
  });
});
