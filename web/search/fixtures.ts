// Shared by the tests of this folder: works built from drafts, and a worker
// stand-in that runs the real matcher in the page.
import * as Y from 'yjs';
import { initializeFromDraft, readWorkView, type WorkView } from '../model';
import { findMatches } from './find-matches';
import type { WorkerLike } from './worker-client';

/** A document whose chapters hold scenes with the given texts. */
export function draftWork(chapters: Record<string, string[]>, title = 'Œuvre'): Y.Doc {
  const doc = new Y.Doc();
  initializeFromDraft(doc, {
    title,
    chapters: Object.entries(chapters).map(([chapter, texts]) => ({
      title: chapter,
      scenes: texts.map((text, i) => ({ title: `${chapter} · ${i + 1}`, text })),
    })),
  });
  return doc;
}

/** The work view of {@link draftWork}. */
export function draftView(chapters: Record<string, string[]>): WorkView {
  return readWorkView(draftWork(chapters));
}

/** A worker stand-in: answers each message on a later task, and records what it saw. */
export class FakeWorker extends EventTarget implements WorkerLike {
  readonly requests: unknown[] = [];
  terminated = false;
  /** Replaces the real matcher's answer (return undefined to stay silent). */
  answer: (request: unknown) => unknown = (request) => findMatches(request);

  postMessage(message: unknown): void {
    if (this.terminated) throw new Error('terminated');
    this.requests.push(message);
    setTimeout(() => {
      if (this.terminated) return;
      const reply = this.answer(message);
      if (reply !== undefined) this.dispatchEvent(new MessageEvent('message', { data: reply }));
    }, 0);
  }

  terminate(): void {
    this.terminated = true;
  }

  fail(): void {
    this.dispatchEvent(new Event('error'));
  }
}
