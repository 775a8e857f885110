// Seeded mutations of the three outside records: genesis files, receipts, and contribution and
// publication entries arriving in a document. Each reader may refuse only with its own codes; what it
// accepts must be exactly what the bytes say, and a listing keeps only entries whose signed text is intact.
import * as Y from 'yjs';
import { contributionsMap, publicationMap, readWorkView } from '../model';
import { below, fuzz, fuzzIterations, fuzzSeed, pick, prng } from '../testing';
import { recordsJournal, whenSaved, writerWith } from '../writer/testing';
import { arweaveChecks } from './arweave';
import { contributionSignedBytes, type Contribution } from './contribution';
import { newWallet, receiptBytes, receiptFor } from './fixtures';
import { DEFAULT_GATEWAY } from './gateway';
import { genesisFileText, parseGenesisFile } from './genesis';
import { listContributions } from './list-contributions';
import { publicationSignedBytes, type PublicationEntry } from './publication';
import { parseReceipt } from './receipt';
import { reviewPublication } from './review';
import { verifyReceiptOffline } from './verify-receipt';
import { VerifyCache } from './verify-cache';

const encoder = new TextEncoder();
const decoder = new TextDecoder('utf-8', { fatal: true });
const codeOf = (e: unknown) => (e instanceof Error ? e.message : String(e));
function expectCode(e: unknown, allowed: readonly string[]): void {
  if (!allowed.includes(codeOf(e))) throw new Error(`unexpected failure: ${e instanceof Error ? `${e.name}: ${e.message}` : String(e)}`);
}
const jsonOf = (bytes: Uint8Array): unknown => {
  try {
    return JSON.parse(decoder.decode(bytes));
  } catch {
    return undefined;
  }
};

let contribution: Contribution;
let passageComment: Contribution;
let opinion: PublicationEntry;
let genesis: Uint8Array;
let doc: Y.Doc;
beforeAll(async () => {
  const writer = await writerWith([['Chapitre I', ['Arrivée']]], recordsJournal());
  writer.work.scenes[0].text.insert(0, 'Le phare s’allume à la nuit tombée.');
  await whenSaved(writer);
  const sceneId = writer.work.scenes[0].id;
  const a = await writer.contribute(sceneId, 'changes-needed', 'Ana', 'Trop court.');
  const b = await writer.contribute(sceneId, 'comment', 'Ana', 'Verbe.', writer.passage(sceneId, 10, 16));
  const o = await writer.reviewPublication('approve', 'Ana', 'Prêt.');
  contribution = contributionsMap(writer.doc).get(a) as Contribution;
  passageComment = contributionsMap(writer.doc).get(b) as Contribution;
  opinion = publicationMap(writer.doc).get(o) as PublicationEntry;
  genesis = (await writer.genesisCertificate()).bytes;
  doc = new Y.Doc();
  Y.applyUpdate(doc, Y.encodeStateAsUpdate(writer.doc));
  writer.close();
});

describe('fuzzing signed records', () => {
  test('genesis files: refused with a genesis code, or accepted exactly as written', async () => {
    await fuzz([genesis], fuzzIterations(2000), (input) => {
      let record;
      try {
        record = parseGenesisFile(input);
      } catch (e) {
        return expectCode(e, ['MIRL_INVALID_GENESIS', 'MIRL_INVALID_GENESIS_ENCODING', 'MIRL_GENESIS_TOO_LARGE']);
      }
      if (genesisFileText(record) !== decoder.decode(input)) throw new Error('accepted a genesis file that is not its canonical form');
    });
  });

  test('contribution and publication entries in a document: never a failure, only intact signed texts kept', async () => {
    const seeds = [contribution, passageComment, opinion].map((v) => encoder.encode(JSON.stringify(v)));
    const contributionCache = new VerifyCache(500);
    const publicationCache = new VerifyCache(250);
    const intact = new Set([contribution, passageComment].map((c) => decoder.decode(contributionSignedBytes(c))));
    const intactOpinion = decoder.decode(publicationSignedBytes(opinion));
    const scratch = new Y.Doc();
    Y.applyUpdate(scratch, Y.encodeStateAsUpdate(doc));
    const length = readWorkView(scratch).scenes[0].text.length;
    // Byte mutations mostly break the JSON; half the runs change one field of a parsed entry instead.
    const random = prng(fuzzSeed() + 7);
    const palette = (old: unknown): unknown =>
      pick(random, [
        null,
        0,
        -1,
        2,
        1.5,
        '',
        ' ',
        'A'.repeat(200),
        [],
        {},
        { start: 'AA', end: 'AA', quote: 'x' },
        typeof old === 'string' ? old.slice(0, -1) : old,
        typeof old === 'string' ? old + ' ' : old,
        typeof old === 'string' ? old.toUpperCase() : old,
        typeof old === 'number' ? old + 1 : old,
        JSON.parse('{"__proto__":{"version":1}}'),
      ]);
    const fieldMutation = (input: Uint8Array): unknown => {
      const value = jsonOf(input) as Record<string, unknown>;
      const keys = Object.keys(value);
      const key = keys[below(random, keys.length)];
      if (random() < 0.2) delete value[key];
      else if (key === 'passage' && random() < 0.5) (value.passage as Record<string, unknown>)[pick(random, ['start', 'end', 'quote'])] = palette('AAAA');
      else value[key] = palette(value[key]);
      return value;
    };
    await fuzz(seeds, fuzzIterations(600), async (input) => {
      const value = random() < 0.5 ? jsonOf(input) : fieldMutation(pick(random, seeds));
      if (value === undefined) return;
      const key = typeof (value as { id?: unknown })?.id === 'string' ? (value as { id: string }).id : 'key';
      scratch.transact(() => {
        contributionsMap(scratch).clear();
        publicationMap(scratch).clear();
        contributionsMap(scratch).set(key, value);
        publicationMap(scratch).set(key, value);
      });
      const list = await listContributions(scratch, '', contributionCache);
      for (const e of list.entries) {
        if (!intact.has(decoder.decode(contributionSignedBytes(e.entry)))) throw new Error('kept a contribution whose signed text changed');
        if (e.passage && (e.passage.from < 0 || e.passage.to > length)) throw new Error('resolved a passage outside its text');
      }
      const review = await reviewPublication(scratch, '', publicationCache);
      for (const entry of review.entries.values()) {
        if (decoder.decode(publicationSignedBytes(entry)) !== intactOpinion) throw new Error('kept an opinion whose signed text changed');
      }
    });
    scratch.destroy();
  });

  test('receipts: refused with a receipt code, or accepted and then verified without any other failure', async () => {
    const wallet = await newWallet();
    const archive = new Uint8Array(70_000).map((_, i) => i & 0xff);
    const seal = encoder.encode('{}');
    const seeds = [receiptBytes(await receiptFor(wallet, archive, seal)), receiptBytes(await receiptFor(wallet, archive))];
    const checks = arweaveChecks(DEFAULT_GATEWAY);
    const codes = [
      'MIRL_PERMANENT_INVALID_RECEIPT',
      'MIRL_PERMANENT_CEILING_EXCEEDED',
      'MIRL_ARWEAVE_INVALID_TRANSACTION',
      'MIRL_INVALID_ARWEAVE_SIZE',
      'MIRL_INVALID_ARWEAVE_AMOUNT',
    ];
    await fuzz(seeds, fuzzIterations(1500), async (input) => {
      let receipt;
      try {
        receipt = parseReceipt(input);
      } catch (e) {
        return expectCode(e, codes);
      }
      // Whatever is accepted is stable under the normalised copy the verification works on.
      if (JSON.stringify(parseReceipt(encoder.encode(JSON.stringify(receipt)))) !== JSON.stringify(receipt)) throw new Error('receipt not stable');
      try {
        await verifyReceiptOffline(receipt, receipt.files.length === 2 ? [archive, seal] : [archive], checks);
      } catch (e) {
        expectCode(e, ['MIRL_PERMANENT_INVALID_CONFIGURATION', 'MIRL_ARWEAVE_INVALID_SIGNATURE', 'MIRL_ARWEAVE_CONTENT_MISMATCH']);
      }
    });
  }, 120_000);
});

