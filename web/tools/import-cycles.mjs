// Folder-level import graph of the front end, from esbuild's metafile, and the cycles in it.
import { relative, sep } from 'node:path';

/** The folder of a source file: its first path segment under web/, or the top-level folder beside it. */
export function folderOf(file, webDir) {
  const rel = relative(webDir, file).split(sep).join('/');
  if (rel.startsWith('../')) return rel.split('/')[1];
  const slash = rel.indexOf('/');
  return slash < 0 ? '.' : rel.slice(0, slash);
}

/**
 * Edges between folders: Map from folder to Map from folder to one example `file → file`.
 * `inputs` is esbuild's `metafile.inputs` (paths relative to `absWorkingDir`); only imports left
 * after type elision are there, so `import type` never counts.
 */
export function folderGraph(inputs, absWorkingDir, webDir) {
  const graph = new Map();
  const abs = (p) => (p.startsWith('/') ? p : `${absWorkingDir}/${p}`);
  for (const [path, input] of Object.entries(inputs)) {
    if (path.includes('node_modules/')) continue;
    const from = folderOf(abs(path), webDir);
    if (!graph.has(from)) graph.set(from, new Map());
    for (const imported of input.imports ?? []) {
      if (imported.external || imported.path.includes('node_modules/')) continue;
      const to = folderOf(abs(imported.path), webDir);
      if (to === from) continue;
      const edges = graph.get(from);
      if (!edges.has(to)) edges.set(to, `${path} → ${imported.path}`);
    }
  }
  return graph;
}

/** The strongly connected groups of more than one folder (Tarjan), each sorted; none when acyclic. */
export function folderCycles(graph) {
  const index = new Map();
  const low = new Map();
  const stack = [];
  const onStack = new Set();
  const groups = [];
  let next = 0;
  const visit = (v) => {
    index.set(v, next);
    low.set(v, next);
    next++;
    stack.push(v);
    onStack.add(v);
    for (const w of graph.get(v)?.keys() ?? []) {
      if (!index.has(w)) {
        visit(w);
        low.set(v, Math.min(low.get(v), low.get(w)));
      } else if (onStack.has(w)) {
        low.set(v, Math.min(low.get(v), index.get(w)));
      }
    }
    if (low.get(v) === index.get(v)) {
      const group = [];
      let w;
      do {
        w = stack.pop();
        onStack.delete(w);
        group.push(w);
      } while (w !== v);
      if (group.length > 1) groups.push(group.sort());
    }
  };
  for (const v of [...graph.keys()].sort()) if (!index.has(v)) visit(v);
  return groups;
}

/** A readable account of one cycle: every edge inside the group, with an example import. */
export function describeCycle(graph, group) {
  const members = new Set(group);
  const lines = [`cycle between ${group.join(', ')}:`];
  for (const from of group) {
    for (const [to, example] of graph.get(from) ?? []) if (members.has(to)) lines.push(`  ${from} → ${to}   (${example})`);
  }
  return lines.join('\n');
}
