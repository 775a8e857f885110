import { defineConfig } from 'vitest/config';
import { playwright } from '@vitest/browser-playwright';
// Never download a browser: the system's Chromium, found the way every other test finds it.
import { CHROMIUM_ARGS, chromiumPath } from '../tests/e2e/lib/chromium.mjs';
import { importCommands } from './import/testing/commands.mjs';

const alias = {
  react: 'preact/compat',
  'react-dom': 'preact/compat',
  'react/jsx-runtime': 'preact/jsx-runtime',
};

export default defineConfig({
  resolve: { alias },
  test: {
    globals: true,
    // A time-out catches a hang, not slowness: speed is measured in bench/. Five seconds was
    // reached by plain tests on a loaded two-core machine.
    testTimeout: 20_000,
    projects: [
      {
        extends: true,
        test: {
          name: 'node',
          environment: 'node',
          include: ['**/*.test.ts', 'tools/*.test.mjs'],
          exclude: ['node_modules/**', '**/*.dom.test.ts', '**/*.dom.test.tsx', '**/*.browser.test.ts', '**/*.browser.test.tsx'],
        },
      },
      {
        extends: true,
        test: {
          name: 'dom',
          environment: 'happy-dom',
          setupFiles: ['./dom-setup.ts'],
          include: ['**/*.dom.test.ts', '**/*.dom.test.tsx'],
          exclude: ['node_modules/**'],
        },
      },
      {
        extends: true,
        // The page has no process: long fuzz runs hand their settings over at build time.
        define: {
          __MIRL_FUZZ_ENV__: JSON.stringify({
            MIRL_FUZZ_ITERATIONS: process.env.MIRL_FUZZ_ITERATIONS ?? '',
            MIRL_FUZZ_SEED: process.env.MIRL_FUZZ_SEED ?? '',
          }),
        },
        test: {
          name: 'browser',
          include: ['**/*.browser.test.ts', '**/*.browser.test.tsx'],
          exclude: ['node_modules/**'],
          testTimeout: 60_000,
          browser: {
            enabled: true,
            headless: true,
            provider: playwright({
              launchOptions: { executablePath: chromiumPath(), args: [...CHROMIUM_ARGS] },
            }),
            instances: [{ browser: 'chromium' }],
            // Independent writers of test fixtures, run on the Node side.
            commands: { ...importCommands },
          },
        },
      },
    ],
  },
});
