// Where things are in the repository and its build, for end-to-end tests and benchmarks.
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..', '..');
export const BUILD = join(ROOT, 'build');
/** The front end's sources and its packages. */
export const WEB_SOURCES = join(ROOT, 'web');
/** The built browser edition. */
export const WEB = join(BUILD, 'web');
export const TEST_BINARY = join(BUILD, 'mirl-test');
export const SHOTS = join(BUILD, 'screenshots');
