/** The location bar: where the active scene stands, with the previous and next scenes. */
import { chapterDisplayTitle, type WorkView } from '../model';
import { displayLabel } from './labels';
import { sceneNeighbours } from './scene-order';
import { editorTexts } from './texts';
import type { Language } from '../base';

/** Props of {@link LocationBar}. */
export interface LocationBarProps {
  work: WorkView;
  /** The active scene. */
  sceneId: string;
  language: Language;
  /** Moves to another scene; the workspace also closes the open panel. */
  onMove(sceneId: string): void;
}

/** The location bar, shown while a scene is active. */
export function LocationBar(props: LocationBarProps) {
  const t = editorTexts[props.language];
  const scene = props.work.scenes.find((s) => s.id === props.sceneId && !s.trashed);
  if (!scene) return null;
  const { previous, next } = sceneNeighbours(props.work, scene.id);
  const chapter = displayLabel(chapterDisplayTitle(props.work, scene.chapter), props.work.series ? 'episode' : 'chapter', props.language);
  const title = displayLabel(scene.title, 'scene', props.language);
  return (
    <div class="location-bar" role="group" aria-label={t.placeInWork} data-covers-writing="bottom">
      <button
        type="button"
        class="location-previous"
        aria-label={t.previousScene}
        title={t.previousScene}
        disabled={!previous}
        onClick={() => previous && props.onMove(previous.id)}
      >
        ‹
      </button>
      <span class="location-label location-chapter" title={chapter}>
        {chapter}
      </span>
      <span class="location-separator" aria-hidden="true">
        ·
      </span>
      <span class="location-label location-scene" title={title}>
        {title}
      </span>
      <button
        type="button"
        class="location-next"
        aria-label={t.nextScene}
        title={t.nextScene}
        disabled={!next}
        onClick={() => next && props.onMove(next.id)}
      >
        ›
      </button>
    </div>
  );
}
