// Runs the storage benchmark in the browser project's Chromium, outside the normal test run:
//   npx vitest run --config writer/writer.bench.config.ts      (from web/)
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';
import base from '../vitest.config';

type Project = { test?: { name?: string; include?: string[]; testTimeout?: number } };
const projects = ((base as { test?: { projects?: Project[] } }).test?.projects ?? []) as Project[];
const browser = projects.find((p) => p.test?.name === 'browser');
if (!browser?.test) throw new Error('The browser test project is missing from vitest.config.ts.');

export default defineConfig({
  ...(base as object),
  root: fileURLToPath(new URL('..', import.meta.url)),
  test: {
    ...(base as { test?: object }).test,
    projects: [{ ...browser, test: { ...browser.test, name: 'bench', include: ['writer/writer.bench.browser.ts'], testTimeout: 600_000 } }],
  },
});
