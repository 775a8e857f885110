// Files of end-to-end tests and benchmarks: temporary folders, JSON, screenshots.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { SHOTS } from './paths.mjs';

/**
 * A new private folder under the system's temporary folder; `remove` deletes it with its content,
 * retrying while an engine process that has not exited yet still writes its caches into it.
 */
export function tempFolder(purpose) {
  const path = mkdtempSync(join(tmpdir(), `mirl-${purpose}-`));
  return { path, remove: () => rmSync(path, { recursive: true, force: true, maxRetries: 10, retryDelay: 50 }) };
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
