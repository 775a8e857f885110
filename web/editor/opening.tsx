/** The prose opening drawn above the active scene: title page, chapter heading or scene break. */
import type { WorkView } from '../model';
import { displayLabel } from './labels';
import { openingParts } from './scene-order';
import { editorTexts } from './texts';
import type { Language } from '../base';

/** The opening of a scene of the work (nothing when the scene is not active). */
export function ManuscriptOpening(props: { work: WorkView; sceneId: string; language: Language }) {
  const parts = openingParts(props.work, props.sceneId);
  if (!parts) return null;
  const kind = props.work.series ? 'episode' : 'chapter';
  return (
    <div class="manuscript-opening">
      {parts.titlePage && (
        <header class="manuscript-title-page">
          <h1 class="manuscript-title">{parts.titlePage.title}</h1>
          {parts.titlePage.author && <p class="manuscript-author">{parts.titlePage.author}</p>}
        </header>
      )}
      {parts.chapterTitle !== null && (
        <h2 class="manuscript-chapter">{displayLabel(parts.chapterTitle, kind, props.language)}</h2>
      )}
      {parts.sceneBreak && (
        <p class="scene-break" aria-hidden="true">
          {editorTexts[props.language].sceneBreak}
        </p>
      )}
    </div>
  );
}
