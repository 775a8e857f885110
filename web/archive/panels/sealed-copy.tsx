import { useRef, useState } from 'preact/hooks';
import type { Language } from '../../base';
import { COPY_TEXTS } from './texts';

/** Props of {@link SealedCopy}. */
export interface SealedCopyProps {
  readonly code: string;
  readonly language: Language;
  /** Saves the prepared file; resolves once it was handed over. */
  readonly onSave: () => Promise<void>;
  /** Told when the author ticks or unticks that the code is stored. */
  readonly onStoredChange?: (stored: boolean) => void;
}

/**
 * A prepared copy: its code in a read-only field, the warning, copying the code, and saving the file
 * once the author confirms the code is stored apart from it.
 */
export function SealedCopy({ code, language, onSave, onStoredChange }: SealedCopyProps) {
  const t = COPY_TEXTS[language];
  const [stored, setStored] = useState(false);
  const [copied, setCopied] = useState(false);
  const [saving, setSaving] = useState(false);
  const savingNow = useRef(false);
  const field = useRef<HTMLTextAreaElement>(null);

  const copy = () => {
    const clipboard = globalThis.navigator?.clipboard;
    const fallback = () => field.current?.select();
    if (!clipboard) return fallback();
    clipboard.writeText(code).then(() => setCopied(true), fallback);
  };
  const save = () => {
    if (savingNow.current || !stored) return;
    savingNow.current = true;
    setSaving(true);
    onSave().finally(() => {
      savingNow.current = false;
      setSaving(false);
    });
  };

  return (
    <div class="sealed-copy">
      <label class="copy-code">
        <span>{t.codeLabel}</span>
        {/* Two lines show the whole code, so it can be checked as it is written down. */}
        <textarea ref={field} readOnly rows={2} value={code} spellcheck={false} autocomplete="off" onClick={(e) => e.currentTarget.select()} />
      </label>
      <p class="copy-warning">{t.codeWarning}</p>
      <button type="button" class="copy-code-button" onClick={copy}>
        {copied ? t.codeCopied : t.copyCode}
      </button>
      <label class="copy-stored">
        <input type="checkbox" checked={stored} onChange={(e) => {
            const checked = e.currentTarget.checked;
            setStored(checked);
            onStoredChange?.(checked);
          }}
        />
        <span>{t.codeStored}</span>
      </label>
      <button type="button" class="copy-save" disabled={!stored || saving} onClick={save}>
        {t.save}
      </button>
    </div>
  );
}
