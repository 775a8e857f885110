// Files of end-to-end tests and benchmarks: temporary folders, JSON, screenshots.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { SHOTS } from './paths.mjs';

/**
 * Deletes `path` with its content. Tried again as a whole for a moment: a web process still
 * winding down may add a cache file while the folder goes, and only a new pass removes it.
 */
function removeTree(path) {
  for (let attempt = 1; ; attempt++) {
    try {
      return rmSync(path, { recursive: true, force: true });
    } catch (error) {
      if (error.code !== 'ENOTEMPTY' || attempt === 30) throw error;
      Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 100);
    }
  }
}

/** A new private folder under the system's temporary folder; `remove` deletes it with its content. */
export function tempFolder(purpose) {
  const path = mkdtempSync(join(tmpdir(), `mirl-${purpose}-`));
  return { path, remove: () => removeTree(path) };
}

/** The parsed content of a JSON file. */
export function readJson(path) {
  return JSON.parse(readFileSync(path, 'utf8'));
}

/** Writes PNG bytes as build/screenshots/<name>.png; answers the file. */
export function saveScreenshot(name, png) {
  mkdirSync(SHOTS, { recursive: true });
  const file = join(SHOTS, `${name}.png`);
  writeFileSync(file, png);
  return file;
}
