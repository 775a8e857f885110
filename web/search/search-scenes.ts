/** Finding one page of matches across the active scenes of a work. */
import type { WorkView } from '../model';
import { excerptAround } from './excerpt';
import { SCENE_TIMEOUT_MS, SearchLimit } from './limits';
import { checkMatchReply, type MatchRequest } from './protocol';
import { searchableScenes } from './scene-order';
import { askWorker, cancelledError, type WorkerLike } from './worker-client';
import { startSearchWorker } from './worker-url';

/** Where a page of results starts: a scene and an offset in its text. */
export interface SearchCursor {
  readonly sceneId: string;
  readonly from: number;
}

/** One match as the panel keeps it. */
export interface ResultItem {
  readonly sceneId: string;
  readonly from: number;
  readonly to: number;
  /** The matched slice of the scene text. */
  readonly text: string;
  /** The scene title. */
  readonly title: string;
  /** The chapter's display title, with its season prefix in a series. */
  readonly chapter: string;
  readonly excerpt: string;
}

/** A page of results and the cursor of the first match beyond it (null when there is none). */
export interface ResultPage {
  readonly items: ResultItem[];
  readonly next: SearchCursor | null;
}

/** How a search reaches its worker; tests replace both. */
export interface SearchOptions {
  readonly startWorker?: () => WorkerLike;
  readonly sceneTimeoutMs?: number;
}

/**
 * Finds the page of matches that starts at `cursor` (or at the first active
 * scene). Each scene asks the worker for only as many matches as the page
 * still needs plus one, so a page never scans past the first match of the next.
 * One worker serves the page and is terminated at its end, success or failure.
 */
export async function searchScenes(
  work: WorkView,
  query: string,
  caseSensitive: boolean,
  cursor: SearchCursor | null,
  signal: AbortSignal,
  pageSize: number = SearchLimit.pageSize,
  options: SearchOptions = {},
): Promise<ResultPage> {
  if (!Number.isSafeInteger(pageSize) || pageSize < 1 || pageSize > SearchLimit.replacements) throw new Error('Invalid search limit');
  if (signal.aborted) throw cancelledError();
  const scenes = searchableScenes(work);
  let index = 0;
  if (cursor) {
    index = scenes.findIndex((s) => s.id === cursor.sceneId);
    if (index < 0) throw new Error('The scene of this page is no longer active.');
  }
  const worker = (options.startWorker ?? startSearchWorker)();
  try {
    const items: ResultItem[] = [];
    for (; index < scenes.length; index++) {
      if (signal.aborted) throw cancelledError();
      const scene = scenes[index];
      const text = scene.text.toString();
      const request: MatchRequest = {
        text,
        query,
        from: cursor && scene.id === cursor.sceneId ? cursor.from : 0,
        caseSensitive,
        limit: pageSize + 1 - items.length,
      };
      const reply = await askWorker(worker, request, options.sceneTimeoutMs ?? SCENE_TIMEOUT_MS, signal);
      const matches = checkMatchReply(reply, request);
      if (!matches) throw new Error('The search worker refused the request.');
      for (const match of matches) {
        if (items.length === pageSize) return { items, next: { sceneId: scene.id, from: match.from } };
        items.push({
          sceneId: scene.id,
          from: match.from,
          to: match.to,
          text: text.slice(match.from, match.to),
          title: scene.title,
          chapter: scene.chapterTitle,
          excerpt: excerptAround(text, match.from, match.to),
        });
      }
    }
    return { items, next: null };
  } finally {
    worker.terminate();
  }
}
