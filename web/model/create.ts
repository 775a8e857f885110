import * as Y from 'yjs';
import { ErrorCode, fail, ModelMessage } from './errors';
import { FORMAT_VERSION, Limit, Origin, WorkKey, workMap } from './layout';
import { newUuid } from '../base';
import { isClean, isCleanTitle, isObject, normalizeTitle } from './text';
import type { ImportDraft } from './types';
import { pushScene } from './write';

function writeHead(work: Y.Map<unknown>, title: string): { chapters: Y.Array<unknown>; scenes: Y.Array<unknown> } {
  const chapters = new Y.Array<unknown>();
  const scenes = new Y.Array<unknown>();
  work.set(WorkKey.version, FORMAT_VERSION);
  work.set(WorkKey.id, newUuid());
  work.set(WorkKey.title, title);
  work.set(WorkKey.chapters, chapters);
  work.set(WorkKey.scenes, scenes);
  return { chapters, scenes };
}

/**
 * Creates a new work in an empty document: one chapter holding one empty
 * scene. Refused unless the `work` map is empty and no title is blank.
 * Titles are trimmed and cut to 160 units. Origin "initialize".
 */
export function initializeWork(doc: Y.Doc, title: string, chapterTitle: string, sceneTitle: string): void {
  const work = workMap(doc);
  const blank = (s: unknown) => typeof s !== 'string' || s.trim() === '';
  if (work.size > 0 || blank(title) || blank(chapterTitle) || blank(sceneTitle)) {
    fail(ModelMessage.chooseTitleAndEmpty);
  }
  const chapter = normalizeTitle(chapterTitle);
  doc.transact(() => {
    const { chapters, scenes } = writeHead(work, normalizeTitle(title));
    chapters.push([chapter]);
    pushScene(scenes, { id: newUuid(), chapter, title: normalizeTitle(sceneTitle) });
  }, Origin.initialize);
}

/**
 * Builds a work in an empty document from an import draft, after checking it
 * in a fixed order (`MIRL_IMPORT_CONTENT`, `MIRL_IMPORT_SIZE`, then "Choose an
 * empty manuscript."). Chapter titles become chapter ids; scenes carry no
 * position. Origin "initialize".
 */
export function initializeFromDraft(doc: Y.Doc, draft: ImportDraft): void {
  const d: unknown = draft;
  if (!isObject(d) || !isCleanTitle(d.title) || !Array.isArray(d.chapters) || d.chapters.length === 0) {
    fail(ErrorCode.importContent);
  }
  const workTitle = (d.title as string).trim();
  const chapters: unknown[] = d.chapters;
  if (chapters.length > Limit.draftChapters) fail(ErrorCode.importSize);
  let characters = d.title.length;
  let sceneCount = 0;
  const seen = new Set<string>();
  const plan: { id: string; scenes: { title: string; text: string }[] }[] = [];
  for (const chapter of chapters) {
    if (!isObject(chapter) || !isCleanTitle(chapter.title) || !Array.isArray(chapter.scenes)) {
      fail(ErrorCode.importContent);
    }
    const id = chapter.title.trim();
    if (seen.has(id)) fail(ErrorCode.importContent);
    seen.add(id);
    characters += chapter.title.length;
    if (characters > Limit.draftCharacters) fail(ErrorCode.importSize);
    const scenes: { title: string; text: string }[] = [];
    for (const scene of chapter.scenes as unknown[]) {
      if (!isObject(scene) || !isCleanTitle(scene.title) || typeof scene.text !== 'string' || !isClean(scene.text)) {
        fail(ErrorCode.importContent);
      }
      sceneCount += 1;
      characters += scene.title.length + scene.text.length;
      if (sceneCount > Limit.draftScenes || characters > Limit.draftCharacters) fail(ErrorCode.importSize);
      scenes.push({ title: scene.title.trim(), text: scene.text });
    }
    plan.push({ id, scenes });
  }
  if (sceneCount === 0) fail(ErrorCode.importContent);
  const work = workMap(doc);
  if (work.size > 0) fail(ModelMessage.chooseEmpty);
  doc.transact(() => {
    const head = writeHead(work, workTitle);
    head.chapters.push(plan.map((c) => c.id));
    for (const chapter of plan) {
      for (const scene of chapter.scenes) {
        pushScene(head.scenes, { id: newUuid(), chapter: chapter.id, title: scene.title, text: scene.text });
      }
    }
  }, Origin.initialize);
}
