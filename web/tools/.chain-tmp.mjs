import * as esbuild from 'esbuild';
const r = await esbuild.build({ bundle: true, format: 'esm', alias: { react: 'preact/compat', 'react-dom': 'preact/compat', 'react/jsx-runtime': 'preact/jsx-runtime' }, jsx: 'automatic', jsxImportSource: 'preact', metafile: true, logLevel: 'error', entryPoints: ['shell/main.ts'], splitting: true, outdir: '/tmp/webout2', write: false, define: { __MIRL_SEARCH_WORKER__: '"a"', __MIRL_DIFFERENCE_WORKER__: '"a"', __MIRL_IMPORT_WORKER__: '"a"', __MIRL_EXPORT_WORKER__: '"a"' } });
const inputs = r.metafile.inputs;
const target = process.argv[2];
const prev = new Map([['shell/main.ts', null]]); const q = ['shell/main.ts'];
while (q.length) { const f = q.shift(); for (const i of inputs[f]?.imports ?? []) { if (i.kind === 'dynamic-import') continue; if (!prev.has(i.path)) { prev.set(i.path, f); q.push(i.path); } } }
for (const t of Object.keys(inputs).filter((k) => k.includes(target)).slice(0, 1)) { let c = t; const chain = []; while (c) { chain.push(c); c = prev.get(c); } console.log(chain.reverse().join('\n -> ')); }
