import { useState } from 'preact/hooks';
import type { PanelContext } from '../../shell';
import { CONTRIBUTION_KINDS, type ContributionKind } from '../contribution';
import { RecordsCode } from '../errors';
import { BODY_MAX_UNITS, NAME_MAX_UNITS } from '../fields';
import { PASSAGE_MAX_UNITS, type Passage } from '../passage';
import { useContributorName } from './contributor-name';
import { RECORDS_TEXTS } from './texts';

type Status = { readonly kind: 'idle' } | { readonly kind: 'saving' } | { readonly kind: 'saved' } | { readonly kind: 'failed'; readonly text: string };

const needsBody = (kind: ContributionKind) => kind === 'comment' || kind === 'changes-needed';

/** "Share a contribution" on the open active scene, optionally on a passage selected in the editor. */
export function ContributionForm({ ctx }: { ctx: PanelContext }) {
  const t = RECORDS_TEXTS[ctx.prefs.language];
  const scene = ctx.work.scenes.find((s) => s.id === ctx.sceneId && !s.trashed) ?? null;
  const [name, setName] = useContributorName(ctx.writer);
  const [kind, setKind] = useState<ContributionKind>('contribution');
  const [body, setBody] = useState('');
  const [passage, setPassage] = useState<{ sceneId: string; passage: Passage } | null>(null);
  const [selectionHint, setSelectionHint] = useState(false);
  const [status, setStatus] = useState<Status>({ kind: 'idle' });
  if (!scene) return null;
  const anchored = passage && passage.sceneId === scene.id ? passage.passage : null;
  const chosenKind = anchored ? 'comment' : kind;

  const annotate = () => {
    const selection = ctx.editorSelection();
    setSelectionHint(false);
    if (!selection || selection.sceneId !== scene.id || selection.to - selection.from > PASSAGE_MAX_UNITS) return setSelectionHint(true);
    try {
      setPassage({ sceneId: scene.id, passage: ctx.writer.passage(scene.id, selection.from, selection.to) });
    } catch {
      setSelectionHint(true);
    }
  };

  const submit = async (event: Event) => {
    event.preventDefault();
    if (status.kind === 'saving' || name.trim() === '') return;
    setStatus({ kind: 'saving' });
    try {
      await ctx.writer.contribute(scene.id, chosenKind, name, body, anchored ?? undefined);
      setStatus({ kind: 'saved' });
      setBody('');
      setPassage(null);
    } catch (error) {
      const changed = error instanceof Error && error.message === RecordsCode.changedPassage;
      setStatus({ kind: 'failed', text: changed ? t.passageChanged : t.contributionFailed });
    }
  };

  return (
    <form class="contribution-form" onSubmit={submit} aria-busy={status.kind === 'saving' ? 'true' : undefined}>
      <h4>{t.shareTitle}</h4>
      <p class="contribution-scene">
        {scene.chapterTitle}
        {' · '}
        {scene.title}
      </p>
      <p class="records-note">{t.shareIntro}</p>
      <p class="records-note">{ctx.library.linked ? t.linkedNote : t.localOnly}</p>
      {anchored ? (
        <div class="passage-draft">
          <blockquote>{anchored.quote}</blockquote>
          <button type="button" onClick={() => setPassage(null)}>
            {t.cancel}
          </button>
        </div>
      ) : (
        <button type="button" class="annotate-selection" onClick={annotate}>
          {t.annotate}
        </button>
      )}
      {selectionHint && !anchored && <p class="records-hint">{t.selectPassage}</p>}
      <label>
        {t.name}
        <input type="text" class="contributor-name" maxLength={NAME_MAX_UNITS} autoComplete="off" required value={name} onInput={(e) => setName((e.target as HTMLInputElement).value)} />
      </label>
      <label>
        {t.kind}
        <select class="contribution-kind-choice" value={chosenKind} disabled={anchored !== null} onChange={(e) => setKind((e.target as HTMLSelectElement).value as ContributionKind)}>
          {CONTRIBUTION_KINDS.map((k) => (
            <option key={k} value={k}>
              {t.kinds[k]}
            </option>
          ))}
        </select>
      </label>
      <label>
        {t.message}
        <textarea class="contribution-message" maxLength={BODY_MAX_UNITS} required={needsBody(chosenKind)} value={body} onInput={(e) => setBody((e.target as HTMLTextAreaElement).value)} />
      </label>
      <button type="submit" class="share-contribution" disabled={name.trim() === '' || status.kind === 'saving'}>
        {t.share}
      </button>
      {status.kind === 'saving' && (
        <p class="records-status" role="status">
          {t.savingContribution}
        </p>
      )}
      {status.kind === 'saved' && (
        <p class="records-status" role="status">
          {t.contributionSaved}
        </p>
      )}
      {status.kind === 'failed' && (
        <p class="records-error" role="alert">
          {status.text}
        </p>
      )}
    </form>
  );
}
