/** The about panel: what Mirl is, whether it works offline, and the waiting update or installation. */
import { useState } from 'preact/hooks';
import { useChanges, type Language } from '../../base';
import type { ShellRuntime } from './runtime';
import { offlineTexts } from './texts';

/** What the panel needs of the Library: its busy state and the settle-then-act step. */
export interface AboutLibrary {
  readonly busy: boolean;
  subscribe(listener: () => void): () => void;
  reloadAfterSaving(action: () => unknown): Promise<unknown>;
}

/** Props of {@link AboutPanel}. */
export interface AboutPanelProps {
  readonly runtime: ShellRuntime;
  readonly library: AboutLibrary;
  readonly language: Language;
  showNotice(text: string): void;
  /** Reloads the page once the new release controls it (replaced in tests). */
  reload?(): void;
}

/** The panel drawn under the "Mirl" tab. */
export function AboutPanel(props: AboutPanelProps) {
  const { runtime, library, language } = props;
  useChanges(runtime);
  useChanges(library);
  const t = offlineTexts(language);
  const [installing, setInstalling] = useState(false);

  if (runtime.packaged) {
    return (
      <div class="about-panel">
        <p>{t.tagline}</p>
        <p>{t.packagedOffline}</p>
      </div>
    );
  }

  const update = () => {
    if (library.busy || runtime.applying) return;
    // Every pending write is settled and the relay stopped before the new release takes over.
    library
      .reloadAfterSaving(async () => {
        await runtime.activateUpdate();
        (props.reload ?? (() => location.reload()))();
      })
      .catch(() => props.showNotice(t.updateFailed));
  };

  const install = () => {
    if (installing) return;
    setInstalling(true);
    runtime
      .install()
      .catch(() => props.showNotice(t.installFailed))
      .finally(() => setInstalling(false));
  };

  return (
    <div class="about-panel">
      <p>{t.tagline}</p>
      <p>{t.updatesAutomatic}</p>
      <p class="about-offline" data-offline={runtime.offline} role="status">
        {t.offlineStates[runtime.offline]}
      </p>
      {runtime.updateAvailable && (
        <div class="about-update">
          <p>{t.updateReady}</p>
          <button type="button" disabled={library.busy || runtime.applying} onClick={update}>
            {t.updateAndReopen}
          </button>
        </div>
      )}
      {runtime.canInstall && (
        <button type="button" class="about-install" disabled={installing} onClick={install}>
          {t.install}
        </button>
      )}
    </div>
  );
}
