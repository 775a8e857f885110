// Receipts read strictly and verified offline with the Arweave library against the exact files.
import { arweaveChecks } from './arweave';
import { newWallet, receiptBytes, receiptFor, signedTransaction, type Wallet } from './fixtures';
import { DEFAULT_GATEWAY } from './gateway';
import { parseReceipt } from './receipt';
import { verifyReceiptOffline } from './verify-receipt';

const checks = arweaveChecks(DEFAULT_GATEWAY);
const archive = new Uint8Array(300_000).map((_, i) => (i * 31) & 0xff);
const seal = new TextEncoder().encode('{"version":1}');
let wallet: Wallet;
let base: Record<string, unknown>;
beforeAll(async () => {
  wallet = await newWallet();
  base = await receiptFor(wallet, archive, seal);
}, 60_000);

type Json = Record<string, any>;
const clone = (): Json => structuredClone(base) as Json;
const rejected = (f: () => unknown) => {
  try {
    f();
  } catch (e) {
    return (e as Error).message;
  }
  return 'accepted';
};

describe('reading receipts', () => {
  test('a receipt of an archive and its seal reads as given, frozen', () => {
    const receipt = parseReceipt(receiptBytes(base));
    expect(receipt.files.map((f) => f.kind)).toEqual(['archive', 'seal']);
    expect(Object.isFrozen(receipt.files[0].transaction)).toBe(true);
  });

  const last = (id: string, c: string) => id.slice(0, -1) + c;
  test.each<[string, (r: Json) => void, string]>([
    ['an id ending in "B"', (r) => (r.files[0].transaction.id = last(r.files[0].transaction.id, 'B')), 'MIRL_ARWEAVE_INVALID_TRANSACTION'],
    ['a third file', (r) => r.files.push(structuredClone(r.files[1])), 'MIRL_PERMANENT_INVALID_RECEIPT'],
    ['a second entry of kind archive', (r) => (r.files[1].kind = 'archive'), 'MIRL_PERMANENT_INVALID_RECEIPT'],
    ['an observation without an attempt', (r) => (r.files[0].attempted = false), 'MIRL_PERMANENT_INVALID_RECEIPT'],
    ['recovered without inclusion', (r) => (r.files[0].recovered = true), 'MIRL_PERMANENT_INVALID_RECEIPT'],
    ['an included observation with an extra key', (r) => (r.files[0].observation = { state: 'included', blockHash: 'A'.repeat(64), blockHeight: 1, confirmations: 1, at: 0 }), 'MIRL_PERMANENT_INVALID_RECEIPT'],
    ['another gateway', (r) => (r.gateway = 'https://arweave.net/'), 'MIRL_PERMANENT_INVALID_RECEIPT'],
    ['a ceiling with a leading zero', (r) => (r.ceilingWinston = '05000'), 'MIRL_INVALID_ARWEAVE_AMOUNT'],
    ['rewards above the ceiling', (r) => (r.ceilingWinston = '1019'), 'MIRL_PERMANENT_CEILING_EXCEEDED'],
    ['a data size unlike the file size', (r) => (r.files[0].bytes = archive.length + 1), 'MIRL_INVALID_ARWEAVE_SIZE'],
    ['a data size with a leading zero', (r) => (r.files[1].transaction.data_size = '0' + r.files[1].transaction.data_size), 'MIRL_INVALID_ARWEAVE_SIZE'],
    ['a reward as a number', (r) => (r.files[0].transaction.reward = 1000), 'MIRL_INVALID_ARWEAVE_AMOUNT'],
    ['a tag', (r) => r.files[0].transaction.tags.push({ name: 'QQ', value: 'QQ' }), 'MIRL_ARWEAVE_INVALID_TRANSACTION'],
    ['a transfer', (r) => (r.files[0].transaction.quantity = '1'), 'MIRL_ARWEAVE_INVALID_TRANSACTION'],
    ['format 1', (r) => (r.files[0].transaction.format = 1), 'MIRL_ARWEAVE_INVALID_TRANSACTION'],
    ['a seal above 4096 bytes', (r) => (r.files[1].bytes = 4097), 'MIRL_PERMANENT_INVALID_RECEIPT'],
    ['two owners', (r) => (r.files[1].transaction.owner = 'A' + r.files[1].transaction.owner.slice(1)), 'MIRL_PERMANENT_INVALID_RECEIPT'],
    ['the same transaction twice', (r) => (r.files[1].transaction.id = r.files[0].transaction.id), 'MIRL_PERMANENT_INVALID_RECEIPT'],
    ['an extra key', (r) => (r.note = ''), 'MIRL_PERMANENT_INVALID_RECEIPT'],
  ])('refuses %s', (_name, change, code) => {
    const r = clone();
    change(r);
    expect(rejected(() => parseReceipt(receiptBytes(r)))).toBe(code);
  });

  test('an id ending in "A" is accepted where the same id ending in "B" is not', () => {
    const r = clone();
    const id = r.files[0].transaction.id as string;
    r.files[0].transaction.id = id.slice(0, -1) + 'A';
    expect(rejected(() => parseReceipt(receiptBytes(r)))).toBe('accepted');
  });

  test('bytes that are not a receipt', () => {
    for (const bytes of [new Uint8Array(), new Uint8Array([0xff]), new TextEncoder().encode('[]'), new Uint8Array(16_385).fill(32)]) {
      expect(rejected(() => parseReceipt(bytes))).toBe('MIRL_PERMANENT_INVALID_RECEIPT');
    }
  });
});

describe('verifying receipts offline', () => {
  test('the exact files verify: signatures valid, files matching, the chain not verified', async () => {
    const result = await verifyReceiptOffline(parseReceipt(receiptBytes(base)), [archive, seal], checks);
    expect(result).toMatchObject({ signatures: 'valid', files: 'match', chain: 'not-verified' });
  });

  test('an archive one byte different fails on its content although its signature is valid', async () => {
    const altered = archive.slice();
    altered[1234] ^= 1;
    expect(await verifyReceiptOffline(parseReceipt(receiptBytes(base)), [altered, seal], checks).catch((e) => e.message)).toBe('MIRL_ARWEAVE_CONTENT_MISMATCH');
  });

  test('a data root that does not match the bytes fails even when the receipt’s digest and signature are right', async () => {
    // Signed over another file of the same size: a valid signature, a digest of our file, the wrong root.
    const other = archive.slice().reverse();
    const r = clone();
    r.files[0].transaction = await signedTransaction(wallet, other);
    const receipt = parseReceipt(receiptBytes(r));
    expect(await checks.verifyTransaction(receipt.files[0].transaction)).toBe(true);
    expect(await verifyReceiptOffline(receipt, [archive, seal], checks).catch((e) => e.message)).toBe('MIRL_ARWEAVE_CONTENT_MISMATCH');
  });

  test('a changed reward breaks the signature; files in the wrong number or size are a configuration error', async () => {
    const r = clone();
    r.files[0].transaction.reward = '1001';
    expect(await verifyReceiptOffline(parseReceipt(receiptBytes(r)), [archive, seal], checks).catch((e) => e.message)).toBe('MIRL_ARWEAVE_INVALID_SIGNATURE');
    const receipt = parseReceipt(receiptBytes(base));
    expect(await verifyReceiptOffline(receipt, [archive], checks).catch((e) => e.message)).toBe('MIRL_PERMANENT_INVALID_CONFIGURATION');
    expect(await verifyReceiptOffline(receipt, [archive, archive], checks).catch((e) => e.message)).toBe('MIRL_PERMANENT_INVALID_CONFIGURATION');
  });
});
