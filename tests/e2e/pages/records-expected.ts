// Node side of the records end-to-end tests: what the application's own modules read in a saved
// archive and seal.
import { archiveMarkdown, readArchive } from '../../../web/archive';
import { verifyGenesis } from '../../../web/records';

/** The archive's title, hash and the Markdown of its end and of every version, as the app renders them. */
export async function archiveReading(bytes: Uint8Array, code: string) {
  const archive = await readArchive(bytes, code);
  const versions = [];
  for (const v of archive.data.versions) versions.push({ id: v.id, head: v.head, createdAt: v.createdAt, markdown: await archiveMarkdown(archive, v.id) });
  return { title: archive.title, hash: archive.hash, archived: await archiveMarkdown(archive), versions };
}

/** What the app's verification says of a seal with its manuscript and archive. */
export async function sealReading(seal: Uint8Array, manuscript: Uint8Array, archive: Uint8Array, code: string) {
  const read = await readArchive(archive, code);
  const result = await verifyGenesis(seal, manuscript, read.data);
  return { signatureValid: result.signatureValid, manuscript: result.manuscript, journal: result.journal, fingerprint: result.fingerprint };
}

