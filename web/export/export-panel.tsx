import { useEffect, useId, useMemo, useRef, useState } from 'preact/hooks';
import type { PanelContext } from '../shell';
import { exportFileName } from './file-name';
import { ExportFormat } from './formats';
import { ReadingCopySection } from './reading-copy-section';
import { defaultExportServices, type ExportServices, type ExportSource } from './services';
import { exportFailureMessage, exportTexts, isCancelled } from './texts';
import type { ExportLanguage, WordLayout } from './types';

type Status = { kind: 'idle' } | { kind: 'preparing' } | { kind: 'ready' } | { kind: 'failed'; message: string };
type Format = 'markdown' | 'docx' | 'fountain';

/**
 * The content of the `export` panel for the open work: each export reads the
 * work as it is when its button is pressed.
 */
export function ExportPanel(props: { ctx: PanelContext; services?: ExportServices }) {
  const writer = props.ctx.writer;
  const source = useMemo<ExportSource>(
    () => ({ title: () => writer.work.title, manuscript: () => writer.manuscript(), markdown: () => writer.export() }),
    [writer],
  );
  return <ExportPanelView source={source} language={props.ctx.prefs.language} services={props.services} />;
}

/**
 * The export panel: the file formats with their warning, the two Word
 * layouts, and the screenplay reading copy. One export at a time; leaving
 * the panel (or the work) cancels the one under way.
 */
export function ExportPanelView(props: { source: ExportSource; language: ExportLanguage; services?: ExportServices }) {
  const { source, language } = props;
  const services = props.services ?? defaultExportServices;
  const t = exportTexts(language);
  const [layout, setLayout] = useState<WordLayout>('review');
  const [status, setStatus] = useState<Status>({ kind: 'idle' });
  const [readingBusy, setReadingBusy] = useState(false);
  const running = useRef<AbortController | null>(null);
  const ids = useId();

  useEffect(() => () => running.current?.abort(), []);

  const busy = status.kind === 'preparing' || readingBusy;

  const exportAs = async (format: Format, pressed: HTMLButtonElement) => {
    if (busy) return;
    const controller = new AbortController();
    running.current = controller;
    setStatus({ kind: 'preparing' });
    try {
      const { extension, mediaType } = ExportFormat[format];
      const title = source.title();
      const data =
        format === 'markdown'
          ? source.markdown()
          : await services.run(source.manuscript(), language, controller.signal, format, format === 'docx' ? layout : undefined);
      const saved = await services.save(data, mediaType, exportFileName(title, extension), controller.signal);
      if (controller.signal.aborted) return;
      setStatus(saved ? { kind: 'ready' } : { kind: 'idle' });
    } catch (e) {
      if (controller.signal.aborted || isCancelled(e)) return;
      setStatus({ kind: 'failed', message: exportFailureMessage(e, language) });
    } finally {
      if (running.current === controller) running.current = null;
    }
    // Disabled controls drop the focus; give it back to the button pressed.
    if (!pressed.isConnected) return;
    if (document.activeElement === null || document.activeElement === document.body) pressed.focus();
  };

  const pickLayout = (next: WordLayout) => {
    setLayout(next);
    if (status.kind === 'ready') setStatus({ kind: 'idle' });
  };

  const formatButton = (format: Format, label: string) => (
    <button type="button" disabled={busy} onClick={(e) => void exportAs(format, e.currentTarget)}>
      {label}
    </button>
  );

  const layouts: [WordLayout, string, string][] = [
    ['review', t.review, t.reviewDescription],
    ['reading', t.reading, t.readingDescription],
  ];

  return (
    <div class="export-panel" aria-busy={busy}>
      <fieldset class="setting-group">
        <legend>{t.formatGroup}</legend>
        <p class="export-warning">{t.formatWarning}</p>
      </fieldset>
      <fieldset class="setting-group export-layouts" disabled={busy}>
        <legend>{t.layoutGroup}</legend>
        {layouts.map(([value, label, description]) => (
          <div class="export-layout" key={value}>
            <label>
              <input
                type="radio"
                name={`${ids}-layout`}
                value={value}
                checked={layout === value}
                aria-describedby={`${ids}-${value}`}
                onChange={() => pickLayout(value)}
              />{' '}
              {label}
            </label>
            <p class="export-layout-description" id={`${ids}-${value}`}>
              {description}
            </p>
          </div>
        ))}
      </fieldset>
      <div class="export-formats">
        {formatButton('markdown', t.markdown)}
        {formatButton('docx', t.docx)}
        {formatButton('fountain', t.fountain)}
      </div>
      {status.kind === 'preparing' && (
        <p class="export-status" role="status">
          {t.preparing}
        </p>
      )}
      {status.kind === 'ready' && (
        <p class="export-status" role="status">
          {t.ready}
        </p>
      )}
      {status.kind === 'failed' && (
        <p class="export-message" role="alert">
          {status.message}
        </p>
      )}
      <ReadingCopySection
        source={source}
        language={language}
        services={services}
        disabled={status.kind === 'preparing'}
        onBusy={setReadingBusy}
      />
    </div>
  );
}
