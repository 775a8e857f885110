import { isWellFormed } from '../base';
import { WriterCode } from './errors';
import { graphemeBoundaries } from './graphemes';

/** A proposed change of one range of a scene's text. */
export interface ProposedEdit {
  readonly sceneId: string;
  readonly from: number;
  readonly to: number;
  /** The text the range must hold now. */
  readonly text: string;
  readonly replacement: string;
}

/** A search match to replace. */
export interface ReplacementMatch {
  readonly sceneId: string;
  readonly from: number;
  readonly to: number;
  readonly text: string;
}

/** Most edits (or matches) one bulk edit takes. */
export const MAX_EDITS = 5000;
/** Longest replacement of a search match, in UTF-16 units. */
export const MAX_MATCH_REPLACEMENT = 1000;
/** Longest replacement of one proposed edit. */
export const MAX_EDIT_REPLACEMENT = 64_000;
/** Longest sum of the replacements of one bulk edit. */
export const MAX_REPLACEMENT_TOTAL = 8_388_608;
/** Most characters a manuscript may reach through a bulk edit. */
export const MAX_MANUSCRIPT_CHARACTERS = 8_388_608;

const INVALID = WriterCode.invalidReplacement;

/** Checks the matches of a replacement and turns them into edits. */
export function matchesToEdits(matches: unknown, replacement: unknown, expectedRevision: unknown): ProposedEdit[] {
  if (
    !Array.isArray(matches) ||
    matches.length > MAX_EDITS ||
    typeof replacement !== 'string' ||
    replacement.length > MAX_MATCH_REPLACEMENT ||
    !Number.isSafeInteger(expectedRevision)
  ) {
    throw new Error(INVALID);
  }
  return matches.map((m: unknown) => {
    const match = m as ReplacementMatch | null;
    if (typeof match !== 'object' || match === null || !(typeof match.to === 'number' && typeof match.from === 'number' && match.to > match.from)) {
      throw new Error(INVALID);
    }
    return { sceneId: match.sceneId, from: match.from, to: match.to, text: match.text, replacement };
  });
}

/** The checks made before an edit list is queued; returns a copy of the edits. */
export function copyEdits(edits: unknown, expectedRevision: unknown, label: unknown): ProposedEdit[] {
  if (!Array.isArray(edits) || edits.length > MAX_EDITS || !Number.isSafeInteger(expectedRevision) || typeof label !== 'string' || label.length > 160) {
    throw new Error(INVALID);
  }
  let total = 0;
  const copied = edits.map((e: unknown) => {
    const edit = e as ProposedEdit | null;
    if (typeof edit !== 'object' || edit === null) throw new Error(INVALID);
    const { sceneId, from, to, text, replacement } = edit;
    if (typeof replacement !== 'string' || replacement.length > MAX_EDIT_REPLACEMENT || !isWellFormed(replacement)) throw new Error(INVALID);
    total += replacement.length;
    return { sceneId, from, to, text, replacement };
  });
  if (total > MAX_REPLACEMENT_TOTAL) throw new Error(INVALID);
  return copied;
}

/** The edits to apply to one scene, in the order given (ascending, not overlapping). */
export interface SceneEdits<T> {
  readonly scene: T;
  readonly edits: ProposedEdit[];
}

/** The checked edits of a bulk edit, by scene. */
export interface EditPlan<T> {
  readonly scenes: SceneEdits<T>[];
  /** Edits kept (those whose text differs from their replacement). */
  readonly count: number;
  /** Change of the manuscript's length, in UTF-16 units. */
  readonly growth: number;
}

/**
 * Checks every edit against the current texts: active scene, integer range inside the text,
 * not before the previous edit of the same scene (an insertion occupies one unit), the expected
 * text in place, and both ends on grapheme boundaries. Drops edits that change nothing.
 */
export function planEdits<T>(edits: readonly ProposedEdit[], activeScene: (sceneId: string) => { scene: T; text: string } | undefined): EditPlan<T> {
  const byScene = new Map<string, { scene: T; text: string; end: number; boundary?: (offset: number) => boolean; kept: ProposedEdit[] }>();
  let count = 0;
  let growth = 0;
  for (const edit of edits) {
    let entry = byScene.get(edit.sceneId);
    if (!entry) {
      const found = typeof edit.sceneId === 'string' ? activeScene(edit.sceneId) : undefined;
      if (!found) throw new Error(INVALID);
      entry = { ...found, end: 0, kept: [] };
      byScene.set(edit.sceneId, entry);
    }
    const { from, to } = edit;
    if (!Number.isSafeInteger(from) || !Number.isSafeInteger(to) || from < entry.end || to < from || to > entry.text.length) throw new Error(INVALID);
    if (typeof edit.text !== 'string' || entry.text.slice(from, to) !== edit.text) throw new Error(INVALID);
    entry.boundary ??= graphemeBoundaries(entry.text);
    if (!entry.boundary(from) || !entry.boundary(to)) throw new Error(INVALID);
    entry.end = to === from ? from + 1 : to;
    if (edit.text !== edit.replacement) {
      entry.kept.push(edit);
      count++;
      growth += edit.replacement.length - (to - from);
    }
  }
  const scenes = [...byScene.values()].filter((e) => e.kept.length > 0).map((e) => ({ scene: e.scene, edits: e.kept }));
  return { scenes, count, growth };
}
