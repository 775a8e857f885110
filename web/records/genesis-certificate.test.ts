// Genesis records of an open work, prepared by its Writer and checked the way a reader checks them.
import { createHash } from 'node:crypto';
import { rejection } from '../testing';
import { memoryJournal, recordsJournal, whenSaved, writerWith, type RecordsJournal } from '../writer/testing';
import type { Writer } from '../writer';
import { verifyGenesis } from './verify-genesis';

let journal: RecordsJournal;
let writer: Writer;
beforeEach(async () => {
  journal = recordsJournal();
  writer = await writerWith([['Chapitre I', ['Arrivée']]], journal);
  writer.work.scenes[0].text.insert(0, 'Première ligne.\n## pas un titre');
  await whenSaved(writer);
});
afterEach(() => writer.close());

const encoder = new TextEncoder();
const archiveData = () => ({ updates: journal.updates.map((u) => ({ ...u })), versions: [...journal.versionRecords] });

describe('genesis certificates', () => {
  test('a work that never signed has no own key; preparing a record creates the pair it is signed with', async () => {
    expect(await writer.existingIdentity()).toBe('');
    const certificate = await writer.genesisCertificate();
    expect(certificate.seal.publicKey).toBe(await writer.existingIdentity());
    expect(certificate.fingerprint).toBe(createHash('sha256').update(Buffer.from(certificate.seal.publicKey, 'base64url')).digest('hex'));
    expect(certificate.revision).toBe(writer.changeId);
  });

  test('the Markdown handed over hashes to the record, and the record verifies against the archive data', async () => {
    const certificate = await writer.genesisCertificate();
    expect(certificate.manuscript).toBe(writer.export());
    expect(createHash('sha256').update(certificate.manuscript).digest('hex')).toBe(certificate.seal.manuscriptHash);
    const result = await verifyGenesis(certificate.bytes, encoder.encode(certificate.manuscript), archiveData());
    expect(result).toMatchObject({ signatureValid: true, manuscript: 'match', journal: 'match', fingerprint: certificate.fingerprint });
  });

  test('two records without a change agree on both hashes, differ in signature, and both verify', async () => {
    const a = await writer.genesisCertificate();
    const b = await writer.genesisCertificate();
    expect([b.seal.manuscriptHash, b.seal.journalHash]).toEqual([a.seal.manuscriptHash, a.seal.journalHash]);
    expect(b.seal.signature).not.toBe(a.seal.signature);
    for (const c of [a, b]) expect((await verifyGenesis(c.bytes)).signatureValid).toBe(true);
  });

  test('keeping a moment changes the journal hash but not the manuscript hash; typing changes both', async () => {
    const before = await writer.genesisCertificate();
    await writer.checkpoint('manual');
    const marked = await writer.genesisCertificate();
    expect(marked.seal.manuscriptHash).toBe(before.seal.manuscriptHash);
    expect(marked.seal.journalHash).not.toBe(before.seal.journalHash);
    writer.work.scenes[0].text.insert(0, '!');
    const typed = await writer.genesisCertificate();
    expect(typed.seal.manuscriptHash).not.toBe(marked.seal.manuscriptHash);
    expect(typed.seal.journalHash).not.toBe(marked.seal.journalHash);
  });

  test('a change while the journal is read refuses the record; a failing save, a journal without a key pair, too', async () => {
    journal.onArchiveRead = () => writer.work.scenes[0].text.insert(0, 'x');
    expect(await rejection(writer.genesisCertificate())).toBe('MIRL_CHANGED_DURING_GENESIS');
    journal.onArchiveRead = undefined;
    await whenSaved(writer);

    journal.failAppends = true;
    writer.work.scenes[0].text.insert(0, 'y');
    expect(await rejection(writer.genesisCertificate())).toBe('disk full');
    journal.failAppends = false;

    const plain = await writerWith([['Chapitre', ['Scène']]], memoryJournal());
    expect(await rejection(plain.genesisCertificate())).toBe('MIRL_GENESIS_UNAVAILABLE');
    plain.close();
  });
});

describe('permanent receipts of the open work', () => {
  const id = 'a'.repeat(42) + 'A';
  test('are stored, read and listed; a closed Writer or a journal without a store refuses', async () => {
    const bytes = encoder.encode('{"version":1}');
    await writer.savePermanentReceipt(id, bytes);
    expect(await writer.readPermanentReceipt(id)).toEqual(bytes);
    expect(await writer.readPermanentReceipt('b'.repeat(42) + 'A')).toBeNull();
    expect(await writer.listPermanentReceipts()).toEqual([id]);
    expect(await writer.listPermanentReceipts(id)).toEqual([]);
    expect(await rejection(writer.savePermanentReceipt('a'.repeat(42) + 'B', bytes))).toBe('MIRL_INVALID_PERMANENT_RECEIPT_ID');
    expect(await rejection(writer.savePermanentReceipt(id, new Uint8Array()))).toBe('MIRL_INVALID_PERMANENT_RECEIPT');

    const plain = await writerWith([['Chapitre', ['Scène']]], memoryJournal());
    expect(await rejection(plain.listPermanentReceipts())).toBe('MIRL_PERMANENT_RECEIPTS_UNAVAILABLE');
    plain.close();
    writer.close();
    expect(await rejection(writer.readPermanentReceipt(id))).toBe('MIRL_WRITER_CLOSED');
  });
});
