// Other releases of the built browser edition, for update tests: a copy of a built folder with
// one file changed, its worker and manifest written again as the build writes them.
import { appendFileSync, cpSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { writeRelease } from '../../../web/tools/release.mjs';

/** The release manifest of a built folder. */
export function releaseOf(folder) {
  return JSON.parse(readFileSync(join(folder, 'release.json'), 'utf8'));
}

/**
 * Copies the release in `from` to `into` with a line added to its notices (a change the page
 * can read back), and writes its worker and manifest. Answers the new manifest.
 */
export function nextRelease(from, into, line) {
  cpSync(from, into, { recursive: true });
  appendFileSync(join(into, 'THIRD_PARTY_NOTICES.txt'), `\n${line}\n`);
  return writeRelease(into);
}

/** Changes one byte of a listed file after its manifest was written, as a corrupted upload would. */
export function corruptFile(folder, path) {
  const file = join(folder, path);
  const bytes = readFileSync(file);
  bytes[bytes.length - 2] ^= 0x20;
  writeFileSync(file, bytes);
}
