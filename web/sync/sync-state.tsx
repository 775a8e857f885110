/** Where the author sees how far the exchange with the other devices has come. */
import { useRef, useState } from 'preact/hooks';
import { useChanges } from '../base';
import { capacityMessage } from '../model';
import type { PanelContext } from '../shell';
import { syncTexts } from './texts';

/** The sync state beside the save state, for a shared work: its label, opening the sync panel. */
export function SyncStateButton(props: { ctx: PanelContext }) {
  const { library, prefs } = props.ctx;
  useChanges(library);
  const state = library.syncState ?? 'off';
  return (
    <button type="button" class={`sync-state ${state}`} onClick={() => props.ctx.openPanel('sync')}>
      {syncTexts(prefs.language).states[state]}
    </button>
  );
}

/**
 * The sync panel's state part: the relay-unavailable text without a relay, the state label, and
 * for a capacity failure its message with the retry of the exchange.
 */
export function SyncStateSection(props: { ctx: PanelContext }) {
  const { library, prefs } = props.ctx;
  useChanges(library);
  const [retrying, setRetrying] = useState(false);
  // A second press before the redraw must not start a second retry.
  const running = useRef(false);
  const t = syncTexts(prefs.language);
  const state = library.syncState ?? 'off';
  const capacity = state === 'failed' ? capacityMessage(library.syncFailure, prefs.language, 'sync') : null;
  const retry = async () => {
    if (running.current || !library.retrySync) return;
    running.current = true;
    setRetrying(true);
    try {
      await library.retrySync();
    } catch {
      // The state line shows what became of the exchange.
    } finally {
      running.current = false;
      setRetrying(false);
    }
  };
  return (
    <section class="sync-state-section">
      {!library.canPair && <p class="sync-unavailable">{t.unavailable}</p>}
      <p class={`sync-state-label ${state}`} role="status" aria-live="polite">
        {t.states[state]}
      </p>
      {capacity && (
        <div class="sync-capacity" role="alert">
          <p>{capacity}</p>
          <button type="button" disabled={retrying || library.busy} onClick={retry}>
            {t.retry}
          </button>
        </div>
      )}
    </section>
  );
}
