/** One restore of a version: its button, then its confirmation step. */
import type { HistoryTexts } from './texts';

/** The three restores of a version. */
export type RestoreKind = 'scene' | 'outline' | 'work';

/** A restore button, or its confirmation step while it is asked. */
export function RestoreAction(props: {
  kind: RestoreKind;
  label: string;
  question: string;
  t: HistoryTexts;
  confirming: RestoreKind | null;
  setConfirming: (kind: RestoreKind | null) => void;
  /** The work moved since the version was chosen. */
  blocked: boolean;
  restoring: boolean;
  onConfirm: () => void;
}) {
  const { kind, t, restoring } = props;
  if (props.confirming !== kind) {
    return (
      <button type="button" class="restore-button" disabled={props.blocked || restoring} onClick={() => props.setConfirming(kind)}>
        {props.label}
      </button>
    );
  }
  return (
    <div class="version-confirm" role="group" aria-label={props.label}>
      <p>{props.question}</p>
      <div class="version-confirm-actions">
        <button type="button" class="restore-confirm" disabled={props.blocked || restoring} onClick={props.onConfirm}>
          {t.confirm}
        </button>
        <button type="button" disabled={restoring} onClick={() => props.setConfirming(null)}>
          {t.cancel}
        </button>
      </div>
      {restoring && (
        <p class="history-status" role="status" aria-busy="true">
          {t.restoring}
        </p>
      )}
    </div>
  );
}
