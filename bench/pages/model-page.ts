// Structure operations on the work at its limits, run inside a page (Chromium, or the desktop
// webview) beside one full read of the work view in the same page. Bundled as one script by
// bench/model-browsers.mjs, which calls its steps one at a time.
import type { Y } from '../../web/testing/yjs';
import { buildWork, describeWork, fullReadSamples, structureOperations } from '../model-ops';

const FULL_READS = 15;

/** The smallest step of the page's clock: a webview may round it to a millisecond. */
function clockStep(): number {
  let step = Infinity;
  for (let i = 0; i < 20; i++) {
    const a = performance.now();
    let b = a;
    while (b === a) b = performance.now();
    step = Math.min(step, b - a);
  }
  return step;
}

let doc: Y.Doc | null = null;

const steps: Record<string, () => unknown> = {
  prepare() {
    doc?.destroy();
    const built = buildWork();
    doc = built.doc;
    return { buildMs: built.ms, clockMs: clockStep(), ...describeWork(doc) };
  },
  fullRead() {
    return fullReadSamples(doc as Y.Doc, FULL_READS);
  },
  operations() {
    return structureOperations(doc as Y.Doc);
  },
  drop() {
    doc?.destroy();
    doc = null;
    return null;
  },
};

(globalThis as Record<string, unknown>).__mirlModelBench = async (name: string) => {
  const step = steps[name];
  if (!step) throw new Error(`unknown step ${name}`);
  return step();
};
