// Runs the import benchmark in the browser project's Chromium, outside the normal test run:
//   npx vitest run --config import/import.bench.config.ts      (from web/)
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';
import base from '../vitest.config';
import { benchCommands } from './testing/bench-commands.mjs';

type Project = { test?: { name?: string; include?: string[]; testTimeout?: number; browser?: { commands?: object } } };
const projects = ((base as { test?: { projects?: Project[] } }).test?.projects ?? []) as Project[];
const browser = projects.find((p) => p.test?.name === 'browser');
if (!browser?.test?.browser) throw new Error('The browser test project is missing from vitest.config.ts.');

export default defineConfig({
  ...(base as object),
  root: fileURLToPath(new URL('..', import.meta.url)),
  test: {
    ...(base as { test?: object }).test,
    projects: [
      {
        ...browser,
        test: {
          ...browser.test,
          name: 'bench',
          include: ['import/import.bench.browser.ts'],
          testTimeout: 900_000,
          browser: { ...browser.test.browser, commands: { ...browser.test.browser.commands, ...benchCommands } },
        },
      },
    ],
  },
});
