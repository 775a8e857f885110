import { describe, expect, test } from 'vitest';
import { folderCycles, folderGraph, folderOf } from './import-cycles.mjs';

const web = '/repo/web';
const inputs = (edges) =>
  Object.fromEntries(Object.entries(edges).map(([file, imports]) => [file, { imports: imports.map((path) => ({ path, kind: 'import-statement' })) }]));

describe('folder cycles', () => {
  test('a one-way chain has none, a loop through three folders is found whole', () => {
    const chain = folderGraph(inputs({ 'shell/a.ts': ['plan/b.ts'], 'plan/b.ts': ['model/c.ts'], 'model/c.ts': [] }), web, web);
    expect(folderCycles(chain)).toEqual([]);
    const loop = folderGraph(
      inputs({ 'shell/a.ts': ['plan/b.ts'], 'plan/b.ts': ['model/c.ts'], 'model/c.ts': ['shell/d.ts'], 'shell/d.ts': [] }),
      web,
      web,
    );
    expect(folderCycles(loop)).toEqual([['model', 'plan', 'shell']]);
  });

  test('imports inside a folder, of packages and of externals are not edges', () => {
    const graph = folderGraph(
      inputs({ 'plan/a.ts': ['plan/b.ts', 'node_modules/yjs/dist/yjs.mjs'], 'plan/b.ts': [] }),
      web,
      web,
    );
    expect([...graph.get('plan').keys()]).toEqual([]);
  });

  test('files beside web/ count as their own folder', () => {
    expect(folderOf('/repo/recovery/reader.ts', web)).toBe('recovery');
    expect(folderOf('/repo/web/shell/history/x.ts', web)).toBe('shell');
  });
});
