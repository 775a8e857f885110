import { useEffect, useRef, useState } from 'preact/hooks';
import { useChanges, type Language } from '../../base';
import { saveFile } from '../../files';
import type { GenesisCertificate } from '../../writer';
import { GENESIS_FILE } from '../genesis';
import { RECORDS_TEXTS } from './texts';

/** Name and media type of the Markdown saved beside the record. */
export const MATCHING_MANUSCRIPT = { name: 'manuscrit.md', type: 'text/markdown;charset=utf-8' } as const;

/** Props of {@link GenesisPanel}. */
export interface GenesisPanelProps {
  readonly language: Language;
  /** Prepares the record (the Library's `exportGenesis`). */
  readonly prepare: () => Promise<GenesisCertificate>;
  /** The open work's revision and its changes. */
  readonly writer: { readonly changeId: number; subscribe(listener: () => void): () => void };
  readonly save?: typeof saveFile;
}

type State = { readonly phase: 'idle'; readonly failed?: boolean } | { readonly phase: 'preparing' } | { readonly phase: 'ready'; readonly certificate: GenesisCertificate; readonly saveFailed?: boolean };

/** "Manuscript signature": prepares a genesis record, shows what it discloses, saves it and its manuscript. */
export function GenesisPanel({ language, prepare, writer, save = saveFile }: GenesisPanelProps) {
  const t = RECORDS_TEXTS[language];
  useChanges(writer);
  const [state, setState] = useState<State>({ phase: 'idle' });
  const [checked, setChecked] = useState(false);
  const alive = useRef(true);
  useEffect(
    () => () => {
      alive.current = false;
    },
    [],
  );

  const start = () => {
    if (state.phase === 'preparing') return;
    setState({ phase: 'preparing' });
    setChecked(false);
    prepare().then(
      (certificate) => alive.current && setState({ phase: 'ready', certificate }),
      () => alive.current && setState({ phase: 'idle', failed: true }),
    );
  };
  const keep = async (certificate: GenesisCertificate, data: Uint8Array | string, file: { name: string; type: string }) => {
    try {
      await save(data, file.type, file.name);
      if (alive.current) setState({ phase: 'ready', certificate });
    } catch {
      if (alive.current) setState({ phase: 'ready', certificate, saveFailed: true });
    }
  };

  const ready = state.phase === 'ready' ? state.certificate : null;
  const stale = ready !== null && ready.revision !== writer.changeId;
  return (
    <div class="records-panel genesis-panel">
      <p class="records-note">{t.genesisIntro}</p>
      <button type="button" class="genesis-prepare" disabled={state.phase === 'preparing'} onClick={start}>
        {t.genesisPrepare}
      </button>
      {state.phase === 'preparing' && (
        <p class="records-status" role="status" aria-busy="true">
          {t.genesisPreparing}
        </p>
      )}
      {state.phase === 'idle' && state.failed && (
        <p class="records-error" role="alert">
          {t.genesisFailed}
        </p>
      )}
      {ready && (
        <div class="genesis-preview">
          <p>{t.genesisPreview}</p>
          <dl class="genesis-values">
            <dt>{t.manuscriptHash}</dt>
            <dd>
              <code class="genesis-manuscript">{ready.seal.manuscriptHash}</code>
            </dd>
            <dt>{t.historyFingerprint}</dt>
            <dd>
              <code class="genesis-journal">{ready.seal.journalHash}</code>
            </dd>
            <dt>{t.keyFingerprint}</dt>
            <dd>
              <code class="genesis-key">{ready.fingerprint}</code>
            </dd>
          </dl>
          <p class="records-note">{t.keepFingerprint}</p>
          {stale && (
            <p class="records-warning" role="alert">
              {t.genesisChanged}
            </p>
          )}
          <label class="genesis-disclosed">
            <input type="checkbox" checked={checked} onChange={(e) => setChecked((e.target as HTMLInputElement).checked)} />
            {t.disclosed}
          </label>
          <div class="records-buttons">
            <button type="button" class="genesis-save" disabled={!checked || stale} onClick={() => keep(ready, ready.bytes, GENESIS_FILE)}>
              {t.saveSignature}
            </button>
            <button type="button" class="genesis-manuscript-save" disabled={!checked || stale} onClick={() => keep(ready, ready.manuscript, MATCHING_MANUSCRIPT)}>
              {t.downloadManuscript}
            </button>
          </div>
          {state.phase === 'ready' && state.saveFailed && (
            <p class="records-error" role="alert">
              {t.saveFailed}
            </p>
          )}
        </div>
      )}
    </div>
  );
}
