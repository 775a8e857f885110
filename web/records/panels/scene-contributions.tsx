import { useState } from 'preact/hooks';
import type { PanelContext } from '../../shell';
import type { VerifiedContribution } from '../list-contributions';
import { ContributionForm } from './contribution-form';
import { ContributionListView } from './contribution-list';
import { RECORDS_TEXTS } from './texts';
import { useContributions } from './use-contributions';

/** Selects a passage of a scene in the writing area once it shows that scene. */
export type RevealPassage = (sceneId: string, from: number, to: number) => void;

/** Props of the contribution panels. */
export interface ContributionPanelProps {
  readonly ctx: PanelContext;
  readonly reveal: RevealPassage;
}

/** Opens the scene of an entry and selects its passage where it lies now. */
export function returnTo(ctx: PanelContext, reveal: RevealPassage): (item: VerifiedContribution) => void {
  return (item) => {
    if (!item.passage) return;
    reveal(item.entry.sceneId, item.passage.from, item.passage.to);
    ctx.openPanel(null);
    ctx.selectScene(item.entry.sceneId);
  };
}

/** The contribution form and the verified contributions of the open scene. */
export function SceneContributions({ ctx, reveal }: ContributionPanelProps) {
  const contributions = useContributions(ctx.writer);
  return (
    <div class="records-panel scene-contributions">
      <ContributionForm ctx={ctx} />
      <ContributionListView
        language={ctx.prefs.language}
        list={contributions.value}
        computing={contributions.computing}
        failed={contributions.failed}
        onRetry={contributions.retry}
        sceneId={ctx.sceneId}
        onReturn={returnTo(ctx, reveal)}
      />
    </div>
  );
}

/** The scenes that hold verified contributions, and the contributions of the one chosen. */
export function WorkContributions({ ctx, reveal }: ContributionPanelProps) {
  const t = RECORDS_TEXTS[ctx.prefs.language];
  const contributions = useContributions(ctx.writer);
  const [chosen, setChosen] = useState<string | null>(null);
  const withEntries = new Set(contributions.value?.entries.map((e) => e.entry.sceneId) ?? []);
  const scenes = ctx.work.scenes.filter((s) => withEntries.has(s.id));
  const scene = scenes.find((s) => s.id === chosen) ?? scenes[0] ?? null;
  return (
    <div class="records-panel work-contributions">
      <h4>{t.scenesWithContributions}</h4>
      <p class="records-note">{t.chooseSceneIntro}</p>
      {scenes.length > 0 && (
        <div class="records-picker">
          <label>
            {t.chooseScene}
            <select value={scene?.id ?? ''} onChange={(e) => setChosen((e.target as HTMLSelectElement).value)}>
              {scenes.map((s) => (
                <option key={s.id} value={s.id}>
                  {s.chapterTitle}
                  {' · '}
                  {s.title}
                  {s.trashed ? ` — ${t.trash}` : ''}
                </option>
              ))}
            </select>
          </label>
          {scene && !scene.trashed && (
            <button
              type="button"
              class="read-scene"
              onClick={() => {
                ctx.openPanel(null);
                ctx.selectScene(scene.id);
              }}
            >
              {t.readScene}
            </button>
          )}
        </div>
      )}
      <ContributionListView
        language={ctx.prefs.language}
        list={contributions.value}
        computing={contributions.computing}
        failed={contributions.failed}
        onRetry={contributions.retry}
        sceneId={scene?.id ?? null}
        onReturn={returnTo(ctx, reveal)}
      />
    </div>
  );
}
