/** The review of a proposal: its observations, its edits one at a time with keep or discard, and the application. */
import { useState } from 'preact/hooks';
import type { Language } from '../base';
import { AssistanceLimit } from './limits';
import type { Proposal, RequestPart } from './request-record';
import type { AssistanceRequest } from './request';
import { textAfterEdits } from './review-text';
import type { AssistanceTexts } from './texts';

/** Props of {@link ProposalReview}. */
export interface ProposalReviewProps {
  readonly t: AssistanceTexts;
  readonly language: Language;
  readonly request: AssistanceRequest;
  readonly proposal: Proposal;
  /** Applies the edits at these indexes (sorted). */
  apply(kept: readonly number[]): void;
  /** Prepares a follow-up with this instruction. */
  followUp(instruction: string): void;
  /** Why the follow-up could not be prepared, if it could not. */
  readonly followUpMessage: string | null;
  readonly applying: boolean;
}

/** The proposal as the author reviews it. */
export function ProposalReview(props: ProposalReviewProps) {
  const { t, request, proposal } = props;
  const record = request.request;
  const parts = new Map(record.parts.map((p) => [p.id, p]));
  const [index, setIndex] = useState(0);
  const [kept, setKept] = useState<ReadonlySet<number>>(new Set());
  const [confirming, setConfirming] = useState(false);
  const [reworking, setReworking] = useState(false);
  const [instruction, setInstruction] = useState('');
  const edits = proposal.edits;
  const current = edits[index];
  const part: RequestPart | undefined = current && parts.get(current.partId);
  const partTitle = (id: string) => parts.get(id)?.title ?? id;

  const toggle = (i: number, on: boolean) => {
    const next = new Set(kept);
    if (on) next.add(i);
    else next.delete(i);
    setKept(next);
    setConfirming(false);
  };
  const keptOfPart = part ? edits.filter((e, i) => e.partId === part.id && kept.has(i)) : [];

  return (
    <section class="assistance-review" aria-busy={props.applying ? 'true' : undefined}>
      <h3 class="panel-section-title" tabIndex={-1}>
        {t.review}
      </h3>
      <dl class="assistance-facts">
        <dt>{t.responseLanguage}</dt>
        <dd>{record.language === 'en' ? t.english : t.french}</dd>
        <dt>{t.instruction}</dt>
        <dd class="assistance-text">{record.instruction}</dd>
      </dl>
      <ul class="assistance-context">
        {record.parts.map((p) => (
          <li key={p.id}>
            <span class="assistance-part-title">{p.chapter !== undefined ? `${p.chapter} · ${p.title}` : p.title}</span>
            <span class="assistance-label">{p.writable ? t.editsAllowed : t.contextOnly}</span>
          </li>
        ))}
      </ul>

      <h4>{t.observations}</h4>
      {proposal.observations.length === 0 ? (
        <p class="assistance-note">{t.noObservations}</p>
      ) : (
        <ul class="assistance-observations">
          {proposal.observations.map((o, i) => (
            <li key={i}>
              <p class="assistance-label">{`${t.kinds[o.kind]}${t.separator}${partTitle(o.partId)}`}</p>
              <p class="assistance-text">{o.text}</p>
            </li>
          ))}
        </ul>
      )}

      <h4>{t.changes}</h4>
      {!current || !part ? (
        <p class="assistance-note">{t.noEdits}</p>
      ) : (
        <div class="assistance-edit">
          <p class="assistance-counter" role="status">
            {t.counter(index + 1, edits.length)}
          </p>
          <div class="assistance-pager">
            <button type="button" disabled={index === 0} onClick={() => setIndex(index - 1)}>
              {t.previous}
            </button>
            <button type="button" disabled={index >= edits.length - 1} onClick={() => setIndex(index + 1)}>
              {t.next}
            </button>
          </div>
          <p class="assistance-part-title">{`${part.chapter ?? ''} · ${part.title}`}</p>
          <p class="assistance-label">{t.currentPassage}</p>
          <p class="assistance-text assistance-before">{current.from === current.to ? <em>{t.insertion}</em> : part.text.slice(current.from, current.to)}</p>
          <p class="assistance-label">{t.proposedText}</p>
          <p class="assistance-text assistance-after">{current.replacement}</p>
          <label class="assistance-check">
            <input type="checkbox" checked={kept.has(index)} disabled={props.applying} onChange={(e) => toggle(index, e.currentTarget.checked)} />
            <span>{t.keep}</span>
          </label>
          {keptOfPart.length > 0 && (
            <>
              <p class="assistance-label">{t.afterKept}</p>
              <p class="assistance-text assistance-result">{textAfterEdits(part.text, keptOfPart)}</p>
            </>
          )}
        </div>
      )}

      {edits.length > 0 &&
        (confirming ? (
          <div class="assistance-confirm">
            <p>{t.applyWarning}</p>
            <div class="assistance-buttons">
              <button type="button" class="assistance-primary" disabled={props.applying} onClick={() => props.apply([...kept].sort((a, b) => a - b))}>
                {t.confirm}
              </button>
              <button type="button" disabled={props.applying} onClick={() => setConfirming(false)}>
                {t.cancel}
              </button>
            </div>
          </div>
        ) : (
          <button type="button" disabled={kept.size === 0 || props.applying} onClick={() => setConfirming(true)}>
            {t.apply}
          </button>
        ))}

      {reworking ? (
        <form
          class="assistance-follow-up"
          onSubmit={(e) => {
            e.preventDefault();
            props.followUp(instruction);
          }}
        >
          <label class="assistance-field">
            <span>{t.followUpQuestion}</span>
            <textarea rows={3} maxLength={AssistanceLimit.instruction} value={instruction} onInput={(e) => setInstruction(e.currentTarget.value)} />
          </label>
          {props.followUpMessage && (
            <p class="assistance-alert" role="alert">
              {props.followUpMessage}
            </p>
          )}
          <button type="submit" disabled={instruction.trim() === '' || props.applying}>
            {t.followUpPreview}
          </button>
        </form>
      ) : (
        <button type="button" disabled={props.applying} onClick={() => setReworking(true)}>
          {t.followUp}
        </button>
      )}
    </section>
  );
}
