// Files of end-to-end tests and benchmarks: temporary folders, JSON, screenshots.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { SHOTS } from './paths.mjs';

/** A new private folder under the system's temporary folder; `remove` deletes it with its content. */
export function tempFolder(purpose) {
  const path = mkdtempSync(join(tmpdir(), `mirl-${purpose}-`));
  // A web process that outlives its window by a moment may still write its shader cache here:
  // a folder that fills again while it is emptied is tried again, for up to five seconds.
  const remove = () => {
    for (let attempt = 1; ; attempt++) {
      try {
        return rmSync(path, { recursive: true, force: true });
      } catch (e) {
        if (e.code !== 'ENOTEMPTY' || attempt === 50) throw e;
        Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 100);
      }
    }
  };
  return { path, remove };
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
