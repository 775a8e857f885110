/** The archive form: opening a work or library copy with its code, and rebuilding any of its versions. */
import { copyFileKind, readArchive, readWorkshop, type ReadArchive, type ReadWorkshop } from '../web/archive';
import type { VersionRecord } from '../web/storage';
import { byId, chosenFile, clearFile, currentLanguage, fileBytes, Generation, offerFile, onLanguage, showLines, texts } from './page';
import { reconstruct, recordCaches, type Reconstruction, type RecordCaches } from './reconstruct';
import { drawContributions, drawPublication } from './records-view';

/** What is open: the archive shown (for a library copy, the chosen work's), and the copy itself. */
export interface Opened {
  readonly archive: ReadArchive;
  readonly workshop: ReadWorkshop | null;
  readonly caches: RecordCaches;
}

/** Hooks the other forms give the archive form. */
export interface ArchiveFormHooks {
  /** The seal result depends on the opened archive: reset with it. */
  resetSeal(): void;
  /** "close" and "cancel" also reset the receipt form. */
  resetReceipt(): void;
}

type Status = { readonly kind: 'text'; readonly key: 'unopened' | 'checking' | 'reconstructing' | 'unavailableVersion' | 'rejectedArchive' } | { readonly kind: 'shown'; readonly title: string };

/** Versions newest first: head descending, then time descending. */
function newestFirst(versions: readonly VersionRecord[]): VersionRecord[] {
  return [...versions].sort((a, b) => b.head - a.head || b.createdAt - a.createdAt);
}

/** The archive form and its output. */
export class ArchiveForm {
  private readonly form = byId<HTMLFormElement>('archive-form');
  private readonly file = byId<HTMLInputElement>('archive-file');
  private readonly code = byId<HTMLInputElement>('archive-code');
  private readonly openButton = byId<HTMLButtonElement>('archive-open');
  private readonly cancelButton = byId<HTMLButtonElement>('archive-cancel');
  private readonly status = byId('status');
  private readonly output = byId('output');
  private readonly workField = byId('work-field');
  private readonly workSelect = byId<HTMLSelectElement>('work-select');
  private readonly versionSelect = byId<HTMLSelectElement>('version-select');
  private readonly manuscript = byId<HTMLTextAreaElement>('manuscript');
  private readonly references = byId<HTMLTextAreaElement>('references');
  private readonly contributions = byId('contributions');
  private readonly publication = byId('publication');
  private readonly exports = [byId<HTMLButtonElement>('export-markdown'), byId<HTMLButtonElement>('export-references')];
  private readonly opening = new Generation();
  private readonly rebuilding = new Generation();
  private opened: Opened | null = null;
  private shown: Reconstruction | null = null;
  private state: Status = { kind: 'text', key: 'unopened' };

  constructor(private readonly hooks: ArchiveFormHooks) {
    this.form.addEventListener('submit', (event) => {
      event.preventDefault();
      void this.open();
    });
    for (const input of [this.file, this.code]) input.addEventListener('input', () => this.inputChanged());
    this.file.addEventListener('change', () => this.inputChanged());
    this.cancelButton.addEventListener('click', () => this.closeAll());
    byId('archive-close').addEventListener('click', () => this.closeAll());
    this.versionSelect.addEventListener('change', () => void this.rebuild());
    this.workSelect.addEventListener('change', () => this.chooseWork());
    byId('export-markdown').addEventListener('click', () => {
      if (this.shown) offerFile(this.shown.markdown, currentLanguage() === 'fr' ? 'manuscrit.md' : 'manuscript.md', 'text/markdown;charset=utf-8');
    });
    byId('export-references').addEventListener('click', () => {
      if (this.shown) offerFile(this.shown.cards, 'references.json', 'application/json');
    });
    onLanguage(() => this.draw());
  }

  /** The archive open now, if any. */
  get current(): Opened | null {
    return this.opened;
  }

  private setStatus(state: Status): void {
    this.state = state;
    this.drawStatus();
  }

  private drawStatus(): void {
    const t = texts();
    const s = this.state;
    if (s.kind === 'text') showLines(this.status, [t[s.key]], s.key === 'rejectedArchive' || s.key === 'unavailableVersion');
    else if (this.opened) showLines(this.status, [`${s.title} — ${this.opened.archive.data.versions.length} ${t.markers} — SHA-256 ${this.opened.archive.hash}`]);
  }

  private draw(): void {
    this.drawStatus();
    this.fillVersions(this.versionSelect.value);
    if (this.shown) {
      drawContributions(this.contributions, this.shown.contributions);
      drawPublication(this.publication, this.shown.publication);
    }
  }

  private setWorking(working: boolean): void {
    this.file.disabled = working;
    this.code.disabled = working;
    this.openButton.disabled = working;
    this.cancelButton.disabled = !working;
  }

  /** The exports are offered only while a reconstruction is shown. */
  private setShown(shown: Reconstruction | null): void {
    this.shown = shown;
    for (const button of this.exports) button.disabled = shown === null;
  }

  private resetOutput(): void {
    this.rebuilding.cancel();
    this.setShown(null);
    this.output.hidden = true;
    this.workField.hidden = true;
    this.workSelect.replaceChildren();
    this.versionSelect.replaceChildren();
    this.manuscript.value = '';
    this.references.value = '';
    this.contributions.replaceChildren();
    this.publication.replaceChildren();
  }

  private inputChanged(): void {
    if (!this.opening.running && !this.opened) return;
    this.opening.cancel();
    this.setWorking(false);
    this.opened = null;
    this.resetOutput();
    this.hooks.resetSeal();
    this.setStatus({ kind: 'text', key: 'unopened' });
  }

  /** Clears the form, its fields and its output. */
  reset(): void {
    this.opening.cancel();
    this.opened = null;
    this.resetOutput();
    this.setWorking(false);
    clearFile(this.file);
    this.code.value = '';
    this.setStatus({ kind: 'text', key: 'unopened' });
  }

  /** "close" and "cancel": the archive form and the receipt form start afresh. */
  private closeAll(): void {
    this.reset();
    this.hooks.resetSeal();
    this.hooks.resetReceipt();
  }

  private async open(): Promise<void> {
    if (this.opening.running) return;
    const { generation, signal } = this.opening.next();
    this.opened = null;
    this.resetOutput();
    this.hooks.resetSeal();
    this.setWorking(true);
    this.setStatus({ kind: 'text', key: 'checking' });
    try {
      const file = chosenFile(this.file);
      if (!file) throw new Error('No file.');
      const kind = copyFileKind(await fileBytes(file.slice(0, 8)), file.size);
      const bytes = await fileBytes(file);
      signal.throwIfAborted();
      const code = this.code.value.trim();
      let opened: Opened;
      if (kind === 'workshop') {
        const workshop = await readWorkshop(bytes, code, signal);
        const active = workshop.books.find((b) => b.id === workshop.activeId) ?? workshop.books[0];
        opened = { archive: active.archive, workshop, caches: recordCaches() };
      } else {
        opened = { archive: await readArchive(bytes, code, signal), workshop: null, caches: recordCaches() };
      }
      if (!this.opening.current(generation)) return;
      this.opened = opened;
      this.fillWorks();
      this.fillVersions('');
      this.code.value = '';
      this.opening.done(generation);
      await this.rebuild();
    } catch {
      if (!this.opening.current(generation)) return;
      // Nothing tells a wrong code from a damaged file.
      this.opening.done(generation);
      this.opened = null;
      this.resetOutput();
      this.setWorking(false);
      clearFile(this.file);
      this.code.value = '';
      this.setStatus({ kind: 'text', key: 'rejectedArchive' });
    }
  }

  private fillWorks(): void {
    const workshop = this.opened?.workshop;
    if (!workshop) {
      this.workField.hidden = true;
      return;
    }
    this.workSelect.replaceChildren(
      ...workshop.books.map((book) => {
        const option = new Option(book.archive.title, book.id);
        option.selected = book.archive === this.opened?.archive;
        return option;
      }),
    );
    this.workField.hidden = false;
  }

  private fillVersions(selected: string): void {
    const opened = this.opened;
    if (!opened) return;
    const t = texts();
    const options = [new Option(t.archived, '')];
    for (const v of newestFirst(opened.archive.data.versions)) {
      options.push(new Option(`${v.label !== '' ? v.label : t.versionKinds[v.kind]} — ${new Date(v.createdAt).toISOString()}`, v.id));
    }
    this.versionSelect.replaceChildren(...options);
    this.versionSelect.value = options.some((o) => o.value === selected) ? selected : '';
  }

  private chooseWork(): void {
    const opened = this.opened;
    const book = opened?.workshop?.books.find((b) => b.id === this.workSelect.value);
    if (!opened || !book) return;
    this.opened = { archive: book.archive, workshop: opened.workshop, caches: recordCaches() };
    this.hooks.resetSeal();
    this.fillVersions('');
    void this.rebuild();
  }

  private async rebuild(): Promise<void> {
    const opened = this.opened;
    if (!opened) return;
    const { generation, signal } = this.rebuilding.next();
    this.setWorking(true);
    this.setStatus({ kind: 'text', key: 'reconstructing' });
    try {
      const shown = await reconstruct(opened.archive, this.versionSelect.value, opened.caches, signal);
      if (!this.rebuilding.current(generation)) return;
      this.setShown(shown);
      this.manuscript.value = shown.markdown;
      this.references.value = shown.cards;
      drawContributions(this.contributions, shown.contributions);
      drawPublication(this.publication, shown.publication);
      this.output.hidden = false;
      this.setStatus({ kind: 'shown', title: shown.title });
    } catch {
      if (!this.rebuilding.current(generation)) return;
      this.setShown(null);
      this.manuscript.value = '';
      this.references.value = '';
      this.contributions.replaceChildren();
      this.publication.replaceChildren();
      this.setStatus({ kind: 'text', key: 'unavailableVersion' });
    } finally {
      if (this.rebuilding.current(generation)) {
        this.rebuilding.done(generation);
        this.setWorking(false);
      }
    }
  }
}
