// Three browser pages holding one shared work converge through mirl-server on loopback across
// random edits, dropped connections and relay restarts (web/sync/sync.e2e.ts does the work).
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { ROOT } from './lib/desktop.mjs';

test('three pages converge through the relay after random edits, disconnections and restarts', () => {
  const web = join(ROOT, 'web');
  const out = join(web, 'node_modules', '.mirl-e2e');
  mkdirSync(out, { recursive: true });
  const bundle = spawnSync(
    'npx',
    ['esbuild', 'sync/sync.e2e.ts', '--bundle', '--platform=node', '--format=esm', '--packages=external', `--outfile=${join(out, 'sync.mjs')}`, '--log-level=warning'],
    { cwd: web, encoding: 'utf8' },
  );
  assert.equal(bundle.status, 0, bundle.stderr);
  const run = spawnSync('node', [join(out, 'sync.mjs'), '1', '2', '3'], { cwd: web, encoding: 'utf8', timeout: 300_000 });
  console.log(run.stdout.trim());
  assert.equal(run.status, 0, `${run.stdout}\n${run.stderr}`);
});
