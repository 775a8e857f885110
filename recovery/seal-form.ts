/** The seal form: a genesis record checked offline against an exact manuscript and the open archive's journal. */
import { GENESIS_FILE_MAX_BYTES, GENESIS_MAX_BYTES, verifyGenesis, type GenesisVerification } from '../web/records';
import type { ArchiveForm } from './archive-form';
import { byId, chosenFile, clearFile, fileBytes, Generation, onLanguage, showLines, texts } from './page';

const FINGERPRINT = /^[0-9a-f]{64}$/;

type State =
  | { readonly kind: 'none' }
  | { readonly kind: 'checking' }
  | { readonly kind: 'rejected' }
  | { readonly kind: 'verified'; readonly result: GenesisVerification; readonly expected: string };

/** The seal form. */
export class SealForm {
  private readonly form = byId<HTMLFormElement>('seal-form');
  private readonly seal = byId<HTMLInputElement>('seal-file');
  private readonly manuscript = byId<HTMLInputElement>('seal-manuscript');
  private readonly key = byId<HTMLInputElement>('seal-key');
  private readonly journal = byId<HTMLInputElement>('seal-journal');
  private readonly status = byId('seal-status');
  private readonly run = new Generation();
  private state: State = { kind: 'none' };

  constructor(private readonly archives: Pick<ArchiveForm, 'current'>) {
    this.form.addEventListener('submit', (event) => {
      event.preventDefault();
      void this.verify();
    });
    for (const input of [this.seal, this.manuscript, this.key, this.journal]) {
      input.addEventListener('input', () => this.resetResult());
      input.addEventListener('change', () => this.resetResult());
    }
    onLanguage(() => this.draw());
  }

  private set(state: State): void {
    this.state = state;
    this.draw();
  }

  private draw(): void {
    const t = texts();
    const s = this.state;
    if (s.kind === 'none') return showLines(this.status, [t.noSeal]);
    if (s.kind === 'checking') return showLines(this.status, [t.checkingSeal]);
    if (s.kind === 'rejected') return showLines(this.status, [t.rejectedSeal], true);
    const { result, expected } = s;
    const identity = expected === '' ? t.identityUnverified : expected === result.fingerprint ? t.expectedKeyMatches : t.expectedKeyDiffers;
    showLines(this.status, [
      `${t.validSignature} — ${identity}`,
      `${t.manuscriptMatch}: ${t.comparisons[result.manuscript]}`,
      `${t.journalMatch}: ${t.comparisons[result.journal]}`,
      `${t.key}: ${result.fingerprint}`,
      t.noAnchor,
    ]);
  }

  /** Drops the result (an input changed, or the archive it used is gone). */
  resetResult(): void {
    this.run.cancel();
    this.set({ kind: 'none' });
  }

  /** Clears every input and the result. */
  clear(): void {
    this.resetResult();
    clearFile(this.seal);
    clearFile(this.manuscript);
    this.key.value = '';
    this.journal.checked = false;
  }

  private async verify(): Promise<void> {
    if (this.run.running) return;
    const { generation, signal } = this.run.next();
    this.set({ kind: 'checking' });
    try {
      const sealFile = chosenFile(this.seal);
      const manuscriptFile = chosenFile(this.manuscript);
      const expected = this.key.value.trim();
      const opened = this.archives.current;
      if (!sealFile || sealFile.size > GENESIS_FILE_MAX_BYTES) throw new Error('seal');
      if (manuscriptFile && manuscriptFile.size > GENESIS_MAX_BYTES) throw new Error('manuscript');
      if (expected !== '' && !FINGERPRINT.test(expected)) throw new Error('fingerprint');
      if (this.journal.checked && !opened) throw new Error('journal');
      const result = await verifyGenesis(
        await fileBytes(sealFile),
        manuscriptFile ? await fileBytes(manuscriptFile) : undefined,
        this.journal.checked && opened ? opened.archive.data : undefined,
      );
      signal.throwIfAborted();
      if (!this.run.current(generation)) return;
      this.set(result.signatureValid ? { kind: 'verified', result, expected } : { kind: 'rejected' });
    } catch {
      if (this.run.current(generation)) this.set({ kind: 'rejected' });
    } finally {
      this.run.done(generation);
    }
  }
}
