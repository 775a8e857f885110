/** The writing page of the active scene: its opening (in prose) and its editor. */
import type { EditorView } from '@codemirror/view';
import type { Awareness } from 'y-protocols/awareness';
import type * as Y from 'yjs';
import type { SceneView, WorkView } from '../model';
import { ManuscriptEditor } from './editor';
import { ManuscriptOpening } from './opening';
import { editorTexts } from './texts';
import type { Language, FocusMode, Measure, WritingFormat } from '../base';
import { usePageMetrics } from './use-page-metrics';
import { useRef } from 'preact/hooks';
import { useWritingClearance } from './clearance';

/** The language of a work's text: its declared language, else the interface language. */
export function textLanguage(work: WorkView, language: Language): string {
  return work.details?.language ?? language;
}

/** Props of {@link ManuscriptPage}. */
export interface ManuscriptPageProps {
  work: WorkView;
  /** The active scene. */
  scene: SceneView;
  /** The Writer's `undoFor(scene.text)`. */
  undoManager: Y.UndoManager;
  focus: FocusMode;
  format: WritingFormat;
  measure: Measure;
  /** Interface language. */
  language: Language;
  awareness?: Awareness | null;
  onView?(view: EditorView | null): void;
  /** The French typography aid of the settings. */
  frenchSpacing?: boolean;
  /** Where to put the cursor (and scroll to) when the editor is first built. */
  initialSelection?: { anchor: number; head: number } | null;
}

/** The centred page of the manuscript editor, sized by the measure and the window. */
export function ManuscriptPage(props: ManuscriptPageProps) {
  const metrics = usePageMetrics(props.measure);
  const page = useRef<HTMLDivElement>(null);
  useWritingClearance(page);
  const style = { '--text-size': `${metrics.textSize}px`, '--text-width': `${metrics.textWidth}px` } as Record<string, string>;
  return (
    <div class="writing-page" style={style} ref={page}>
      {props.format === 'prose' && <ManuscriptOpening work={props.work} sceneId={props.scene.id} language={props.language} />}
      <ManuscriptEditor
        sceneId={props.scene.id}
        text={props.scene.text}
        undoManager={props.undoManager}
        focus={props.focus}
        format={props.format}
        label={editorTexts[props.language].manuscriptText}
        language={textLanguage(props.work, props.language)}
        awareness={props.awareness ?? null}
        onView={props.onView}
        keepClear
        frenchSpacing={props.frenchSpacing}
        initialSelection={props.initialSelection}
      />
    </div>
  );
}
