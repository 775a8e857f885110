// Page scripts of tests and benchmarks: TypeScript that drives the real front-end modules in a
// real browser, bundled on the fly and served on loopback.
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { WEB_SOURCES } from './paths.mjs';

// esbuild and the front end's packages are dependencies of web/, not of the repository root.
const esbuild = createRequire(join(WEB_SOURCES, 'package.json'))('esbuild');

/**
 * Bundles `entry` (a path) with the front end's modules; answers the script text. Packages resolve
 * from the front-end files that import them, so a script outside web/ takes Yjs from
 * `web/testing/yjs.ts` rather than importing it itself.
 */
export async function bundlePage(entry, { platform = 'browser' } = {}) {
  const result = await esbuild.build({
    entryPoints: [entry],
    bundle: true,
    format: 'esm',
    platform,
    target: 'es2022',
    write: false,
    alias: { react: 'preact/compat', 'react-dom': 'preact/compat', 'react/jsx-runtime': 'preact/jsx-runtime' },
    jsx: 'automatic',
    jsxImportSource: 'preact',
    logLevel: 'warning',
  });
  return result.outputFiles[0].text;
}

/** Serves a page that runs `script` as its module, on 127.0.0.1 and a free port. */
export async function servePage(script) {
  const page = '<!doctype html><meta charset="utf-8"><script type="module" src="/page.js"></script>';
  const server = createServer((req, res) => {
    const js = req.url === '/page.js';
    res.writeHead(200, { 'content-type': js ? 'text/javascript' : 'text/html' });
    res.end(js ? script : page);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return { origin: `http://127.0.0.1:${port}/`, close: () => new Promise((resolve) => server.close(resolve)) };
}
