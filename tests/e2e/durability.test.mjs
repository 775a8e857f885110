// Writes continuously, kills the browser without warning and checks that
// every text reported saved is there after a restart.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { ROOT } from './lib/desktop.mjs';

test('text reported saved survives a killed browser', () => {
  const web = join(ROOT, 'web');
  const out = join(web, 'node_modules', '.mirl-e2e');
  mkdirSync(out, { recursive: true });
  const bundle = spawnSync(
    'npx',
    ['esbuild', 'writer/durability.e2e.ts', '--bundle', '--platform=node', '--format=esm', '--packages=external', `--outfile=${join(out, 'durability.mjs')}`, '--log-level=warning'],
    { cwd: web, encoding: 'utf8' },
  );
  assert.equal(bundle.status, 0, bundle.stderr);
  const run = spawnSync('node', [join(out, 'durability.mjs')], { cwd: web, encoding: 'utf8', timeout: 240_000 });
  assert.equal(run.status, 0, `${run.stdout}\n${run.stderr}`);
});
