// Where things are in the repository and its build, for end-to-end tests and benchmarks.
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

/** The repository. */
export const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..', '..');
/** The build folder of `./mirl build`. */
export const BUILD = join(ROOT, 'build');
/** The front end's sources and its packages. */
export const WEB_SOURCES = join(ROOT, 'web');
/** The built browser edition. */
export const WEB = join(BUILD, 'web');
/** The host's test build, which WebDriver can drive. */
export const TEST_BINARY = join(BUILD, 'mirl-test');
/** Where tests leave their screenshots. */
export const SHOTS = join(BUILD, 'screenshots');
