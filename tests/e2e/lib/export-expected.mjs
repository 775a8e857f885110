// The expected export files, computed in Node from the front end's own modules.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { bundlePage } from './pages.mjs';
import { BUILD, ROOT } from './paths.mjs';

/** The files the app should save for the screenplay example, by export, in `language`. */
export async function expectedScreenplayFiles(language) {
  const out = join(BUILD, 'e2e', 'export-expected.mjs');
  mkdirSync(join(BUILD, 'e2e'), { recursive: true });
  writeFileSync(out, await bundlePage(join(ROOT, 'tests', 'e2e', 'pages', 'export-expected.ts'), { platform: 'node' }));
  const helper = await import(pathToFileURL(out).href);
  return helper.expectedScreenplayFiles(language);
}
