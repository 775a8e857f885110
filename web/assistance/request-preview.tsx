/** The preview of a request: exactly what will be sent, the permission, and the sending. */
import type { Language } from '../base';
import type { AssistanceRequestRecord, RequestPart } from './request-record';
import { TASK_TEXTS } from './tasks';
import type { AssistanceTexts } from './texts';

/** Props of {@link RequestPreview}. */
export interface RequestPreviewProps {
  readonly t: AssistanceTexts;
  readonly language: Language;
  readonly request: AssistanceRequestRecord;
  /** A connector exists: sending is possible at all. */
  readonly connected: boolean;
  /** The permission box, the verification, the model and the request allow sending now. */
  readonly canSend: boolean;
  readonly permission: boolean;
  setPermission(value: boolean): void;
  readonly sending: boolean;
  /** The status line below the buttons. */
  readonly status: { readonly text: string; readonly alert: boolean };
  send(): void;
  cancel(): void;
  edit(): void;
}

function PartView(props: { part: RequestPart; t: AssistanceTexts }) {
  const { part, t } = props;
  return (
    <li class="assistance-part">
      <p class="assistance-part-title">{part.chapter !== undefined ? `${part.chapter} · ${part.title}` : part.title}</p>
      <p class="assistance-label">{part.writable ? t.forEdits : t.forContext}</p>
      <p class="assistance-text">{part.text === '' ? <em>{t.emptyText}</em> : part.text}</p>
    </li>
  );
}

/** Everything the request discloses, before anything is sent. */
export function RequestPreview(props: RequestPreviewProps) {
  const { t, request } = props;
  const previous = request.previousResponse;
  return (
    <section class="assistance-preview" aria-busy={props.sending ? 'true' : undefined}>
      <h3 class="panel-section-title" tabIndex={-1}>
        {t.previewTitle}
      </h3>
      <dl class="assistance-facts">
        <dt>{t.task}</dt>
        <dd>{TASK_TEXTS[props.language][request.task].label}</dd>
        <dt>{t.responseLanguage}</dt>
        <dd>{request.language === 'en' ? t.english : t.french}</dd>
        <dt>{t.instruction}</dt>
        <dd class="assistance-text">{request.instruction}</dd>
        {request.previousInstruction !== undefined && (
          <>
            <dt>{t.previousInstruction}</dt>
            <dd class="assistance-text">{request.previousInstruction}</dd>
          </>
        )}
      </dl>
      {previous && (
        <div class="assistance-previous">
          <p class="assistance-label">{t.previousIncluded}</p>
          <ul>
            {previous.observations.map((o, i) => (
              <li key={`o${i}`} class="assistance-text">{`${t.kinds[o.kind]}${t.separator}${o.text}`}</li>
            ))}
            {previous.edits.map((e, i) => (
              <li key={`e${i}`} class="assistance-text">{`${t.proposedText}${t.separator}${e.replacement}`}</li>
            ))}
          </ul>
        </div>
      )}
      <ul class="assistance-parts">
        {request.parts.map((part) => (
          <PartView key={part.id} part={part} t={t} />
        ))}
      </ul>
      {!props.connected && <p class="assistance-note">{t.noConnector}</p>}
      <label class="assistance-check">
        <input type="checkbox" checked={props.permission} disabled={props.sending} onChange={(e) => props.setPermission(e.currentTarget.checked)} />
        <span>{`${t.permission} (${t.provider})`}</span>
      </label>
      <p class="assistance-note">{t.neverWithout}</p>
      <div class="assistance-buttons">
        {props.sending ? (
          <button type="button" onClick={props.cancel}>
            {t.cancelSending}
          </button>
        ) : (
          <button type="button" class="assistance-primary" disabled={!props.canSend} onClick={props.send}>
            {t.send}
          </button>
        )}
        <button type="button" disabled={props.sending} onClick={props.edit}>
          {t.editRequest}
        </button>
      </div>
      <p class={props.status.alert ? 'assistance-alert' : 'assistance-status'} role={props.status.alert ? 'alert' : 'status'}>
        {props.status.text}
      </p>
    </section>
  );
}
