/** The standalone recovery reader: one page, offline, that reads archives and checks signed records. */
import { ArchiveForm } from './archive-form';
import { byId, drawFileChoices, setLanguage } from './page';
import { ReceiptForm } from './receipt-form';
import { SealForm } from './seal-form';
import type { ReaderLanguage } from './texts';

const language = byId<HTMLSelectElement>('language');
let seal: SealForm | null = null;
let receipt: ReceiptForm | null = null;
const archives = new ArchiveForm({ resetSeal: () => seal?.resetResult(), resetReceipt: () => receipt?.clear() });
seal = new SealForm(archives);
receipt = new ReceiptForm(() => {
  archives.reset();
  seal?.resetResult();
  receipt?.clear();
});

language.value = 'fr';
language.addEventListener('change', () => setLanguage(language.value === 'en' ? 'en' : ('fr' as ReaderLanguage)));
setLanguage('fr');
// A chosen file's name is shown beside its input (the label draws the input).
document.addEventListener('change', (event) => {
  if (event.target instanceof HTMLInputElement && event.target.type === 'file') drawFileChoices();
});

// Nothing outlives the page: hiding it clears every file, code and result.
addEventListener('pagehide', () => {
  archives.reset();
  seal?.clear();
  receipt?.clear();
});
document.documentElement.dataset.ready = 'true';
