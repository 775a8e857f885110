import { createPortal } from 'preact/compat';

/** Props of {@link Progress}. */
export interface ProgressProps {
  readonly status: string;
  readonly cancelLabel: string;
  readonly onCancel: () => void;
  readonly cancelDisabled?: boolean;
  /**
   * The operation runs through the Library, which makes the whole workspace inert meanwhile: the
   * cancel button then floats above the page, outside the inert part, so it still works.
   */
  readonly floating?: boolean;
}

/** The status of a long step with its cancel button. */
export function Progress({ status, cancelLabel, onCancel, cancelDisabled = false, floating = false }: ProgressProps) {
  const cancel = (
    <button type="button" class="copy-cancel" disabled={cancelDisabled} onClick={onCancel}>
      {cancelLabel}
    </button>
  );
  return (
    <div class="copy-progress">
      <p class="copy-status" role="status" aria-busy="true">
        {status}
      </p>
      {floating
        ? createPortal(
            <div class="copy-float">
              <span>{status}</span>
              {cancel}
            </div>,
            document.body,
          )
        : cancel}
    </div>
  );
}
