/** The receipt form: a permanent receipt checked offline against the exact files it describes. */
import { arweaveChecks } from '../web/records/arweave';
import {
  GENESIS_FILE_MAX_BYTES,
  RECEIPT_ARCHIVE_MAX_BYTES,
  RECEIPT_MAX_BYTES,
  configuredGateway,
  parseReceipt,
  verifyReceiptOffline,
  type ReceiptVerification,
} from '../web/records';
import { byId, chosenFile, clearFile, el, fileBytes, Generation, onLanguage, showLines, texts } from './page';

/** The failures of the receipt inputs themselves. */
export const RecoveryCode = {
  missingReceiptInput: 'MIRL_RECOVERY_MISSING_RECEIPT_INPUT',
  invalidReceiptInput: 'MIRL_RECOVERY_INVALID_RECEIPT_INPUT',
} as const;

type State = { readonly kind: 'none' } | { readonly kind: 'checking' } | { readonly kind: 'rejected' } | { readonly kind: 'verified'; readonly result: ReceiptVerification };

/** The receipt form. */
export class ReceiptForm {
  private readonly form = byId<HTMLFormElement>('receipt-form');
  private readonly receipt = byId<HTMLInputElement>('receipt-file');
  private readonly archive = byId<HTMLInputElement>('receipt-archive');
  private readonly seal = byId<HTMLInputElement>('receipt-seal');
  private readonly status = byId('receipt-status');
  private readonly warning = byId('receipt-warning');
  private readonly run = new Generation();
  private state: State = { kind: 'none' };

  constructor(closeAll: () => void) {
    this.form.addEventListener('submit', (event) => {
      event.preventDefault();
      void this.verify();
    });
    for (const input of [this.receipt, this.archive, this.seal]) {
      input.addEventListener('input', () => this.resetResult());
      input.addEventListener('change', () => this.resetResult());
    }
    byId('receipt-cancel').addEventListener('click', closeAll);
    byId('receipt-close').addEventListener('click', closeAll);
    onLanguage(() => this.draw());
  }

  private set(state: State): void {
    this.state = state;
    this.draw();
  }

  private draw(): void {
    const t = texts();
    const s = this.state;
    this.warning.hidden = s.kind === 'verified';
    if (s.kind === 'none') return showLines(this.status, [t.noReceipt]);
    if (s.kind === 'checking') return showLines(this.status, [t.checkingReceipt]);
    if (s.kind === 'rejected') return showLines(this.status, [t.rejectedReceipt], true);
    showLines(this.status, [t.validReceipt, t.matchingReceipt]);
    for (const file of s.result.receipt.files) {
      this.status.append(el('p', file.kind === 'archive' ? t.receiptArchiveChecked : t.receiptSealChecked), el('p', `SHA-256: ${file.sha256}`, 'key'));
    }
    this.status.append(el('p', t.receiptWarning, 'warning'));
  }

  /** Drops the result. */
  resetResult(): void {
    this.run.cancel();
    this.set({ kind: 'none' });
  }

  /** Clears every input and the result. */
  clear(): void {
    this.resetResult();
    clearFile(this.receipt);
    clearFile(this.archive);
    clearFile(this.seal);
  }

  private async verify(): Promise<void> {
    if (this.run.running) return;
    const { generation, signal } = this.run.next();
    this.set({ kind: 'checking' });
    try {
      const receiptFile = chosenFile(this.receipt);
      const archiveFile = chosenFile(this.archive);
      const sealFile = chosenFile(this.seal);
      if (!receiptFile || !archiveFile) throw new Error(RecoveryCode.missingReceiptInput);
      const bounded = (file: File, max: number) => file.size >= 1 && file.size <= max;
      if (!bounded(receiptFile, RECEIPT_MAX_BYTES) || !bounded(archiveFile, RECEIPT_ARCHIVE_MAX_BYTES) || (sealFile && !bounded(sealFile, GENESIS_FILE_MAX_BYTES))) {
        throw new Error(RecoveryCode.invalidReceiptInput);
      }
      const receipt = parseReceipt(await fileBytes(receiptFile));
      const [archiveEntry, sealEntry] = receipt.files;
      // A seal is given exactly when the receipt lists one, and every size is the listed one.
      if (Boolean(sealEntry) !== Boolean(sealFile) || archiveFile.size !== archiveEntry.bytes || (sealEntry && sealFile && sealFile.size !== sealEntry.bytes)) {
        throw new Error(RecoveryCode.invalidReceiptInput);
      }
      const files = [await fileBytes(archiveFile), ...(sealFile ? [await fileBytes(sealFile)] : [])];
      signal.throwIfAborted();
      const result = await verifyReceiptOffline(receipt, files, arweaveChecks(configuredGateway()));
      if (!this.run.current(generation)) return;
      this.set({ kind: 'verified', result });
    } catch {
      if (this.run.current(generation)) this.set({ kind: 'rejected' });
    } finally {
      this.run.done(generation);
    }
  }
}
