import { useRef, useState } from 'preact/hooks';
import { useChanges, type Language } from '../base';
import type { CopiesManager } from './manager';
import { COPIES_TEXTS, copyStatusText } from './texts';

/** Props of {@link AutoCopySection}. */
export interface AutoCopyProps {
  readonly manager: CopiesManager;
  readonly language: Language;
  /** The archive the panel prepared, whose code new copies are sealed with. */
  readonly archive: { readonly code: string } | null;
  /** The author ticked that the prepared archive's code is stored apart. */
  readonly stored: boolean;
  /** Another action of the panel runs. */
  readonly panelBusy: boolean;
}

/**
 * The automatic copies of the open work inside the copy panel: where they go, how the last one
 * went, and the author's ways out of a failure. Quiet while copies land, explicit when they do not.
 */
export function AutoCopySection({ manager, language, archive, stored, panelBusy }: AutoCopyProps) {
  useChanges(manager);
  const t = COPIES_TEXTS[language];
  const [acting, setActing] = useState(false);
  const actingNow = useRef(false);
  if (!manager.supported) return null;

  // One action at a time; a second press while it runs is ignored. The action is called within
  // the press itself, so that a browser permission request still counts as the author's.
  const act = (action: () => Promise<void>) => {
    if (actingNow.current || busy) return;
    actingNow.current = true;
    setActing(true);
    action()
      .catch(() => undefined)
      .finally(() => {
        actingNow.current = false;
        setActing(false);
      });
  };

  const phase = manager.phase;
  const destination = manager.destination;
  const busy = acting || panelBusy || phase === 'writing' || manager.editingDestination;

  if (!destination) {
    const status = t.phases[phase];
    return (
      <section class="auto-copy" aria-busy={busy}>
        {status && (
          <p class={`auto-copy-status phase-${phase}`} role="status">
            {status}
          </p>
        )}
        {archive && (
          <>
            <p class="auto-copy-note">{t.note}</p>
            <button
              type="button"
              class="auto-copy-choose"
              disabled={!stored || phase === 'loading' || busy}
              onClick={() => act(() => manager.configure(archive))}
            >
              {t.choose}
            </button>
          </>
        )}
      </section>
    );
  }

  return (
    <section class="auto-copy" aria-busy={busy} aria-label={destination.directory.name}>
      <h4 class="auto-copy-folder">{destination.directory.name}</h4>
      <p class={`auto-copy-status phase-${phase}`} role="status">
        {copyStatusText(phase, destination.savedAt, language)}
      </p>
      <div class="auto-copy-actions">
        {phase === 'permission' && (
          <button type="button" class="auto-copy-allow" disabled={busy} onClick={() => act(() => manager.allow())}>
            {t.allow}
          </button>
        )}
        {phase === 'failed' && (
          <button type="button" class="auto-copy-retry" disabled={busy} onClick={() => act(() => manager.update())}>
            {t.retry}
          </button>
        )}
        {(phase === 'permission' || phase === 'failed') && (
          <button type="button" class="auto-copy-replace" disabled={busy} onClick={() => act(() => manager.replaceDestination())}>
            {t.replace}
          </button>
        )}
        <button type="button" class="auto-copy-stop" disabled={busy} onClick={() => act(() => manager.stop())}>
          {t.stop}
        </button>
      </div>
      <details class="auto-copy-code">
        <summary>{t.code}</summary>
        <textarea readOnly rows={2} aria-label={t.code} value={destination.code} spellcheck={false} autocomplete="off" onClick={(e) => e.currentTarget.select()} />
        <p class="auto-copy-note">{t.note}</p>
        <p class="auto-copy-stopped">{t.stopped}</p>
      </details>
    </section>
  );
}
