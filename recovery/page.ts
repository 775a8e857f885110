/** The page's elements, its language, and the few DOM helpers the forms share. */
import { READER_TEXTS, type ReaderLanguage, type ReaderTexts, type TextKey } from './texts';

/** An element of the page by id; the page is built with all of them. */
export function byId<E extends HTMLElement = HTMLElement>(id: string): E {
  const element = document.getElementById(id);
  if (!element) throw new Error(`The page has no #${id}.`);
  return element as E;
}

let language: ReaderLanguage = 'fr';
const renderers = new Set<() => void>();

/** The texts of the chosen language. */
export function texts(): ReaderTexts {
  return READER_TEXTS[language];
}

/** The chosen language. */
export function currentLanguage(): ReaderLanguage {
  return language;
}

/** Registers something drawn from texts, drawn again whenever the language changes. */
export function onLanguage(render: () => void): void {
  renderers.add(render);
}

/** Switches the language and draws every labelled element, status and result again in place. */
export function setLanguage(next: ReaderLanguage): void {
  language = next;
  const t = texts();
  document.documentElement.lang = next;
  document.title = t.title;
  for (const element of document.querySelectorAll<HTMLElement>('[data-t]')) element.textContent = t[element.dataset.t as TextKey];
  drawFileChoices();
  for (const render of renderers) render();
}

/** Replaces the lines shown in `element`: one paragraph each. */
export function showLines(element: HTMLElement, lines: readonly string[], failed = false): void {
  element.replaceChildren(
    ...lines.map((line) => {
      const p = document.createElement('p');
      p.textContent = line;
      return p;
    }),
  );
  element.classList.toggle('failed', failed);
}

/** An element with text. */
export function el<K extends keyof HTMLElementTagNameMap>(tag: K, text?: string, className?: string): HTMLElementTagNameMap[K] {
  const element = document.createElement(tag);
  if (text !== undefined) element.textContent = text;
  if (className) element.className = className;
  return element;
}

/** Offers `text` as a file through a temporary object URL, revoked after a second. */
export function offerFile(text: string, name: string, type: string): void {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.rel = 'noopener';
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

/** The chosen file of a file input, or null. */
export function chosenFile(input: HTMLInputElement): File | null {
  return input.files && input.files.length > 0 ? input.files[0] : null;
}

// The browser's own file button speaks the browser's language, not the
// page's: each file input is drawn through its label, with the chosen name.
/** Shows beside each file input the chosen file's name, or that none is chosen, in the page's language. */
export function drawFileChoices(): void {
  const none = texts().noFileChosen;
  for (const input of document.querySelectorAll<HTMLInputElement>('.file-choice input[type=file]')) {
    const name = input.parentElement?.querySelector('.file-name');
    if (name) name.textContent = chosenFile(input)?.name ?? none;
  }
}

/** Empties a file input and what is shown of it (setting its value fires no change event). */
export function clearFile(input: HTMLInputElement): void {
  input.value = '';
  drawFileChoices();
}

/** The bytes of a file. */
export async function fileBytes(file: Blob): Promise<Uint8Array> {
  return new Uint8Array(await file.arrayBuffer());
}

/**
 * One operation at a time for a form: each start gets a new generation and abort signal, and a
 * result may be shown only while its generation is still the current one.
 */
export class Generation {
  private value = 0;
  private controller: AbortController | null = null;

  /** Cancels what runs and starts a new generation; answers it and its signal. */
  next(): { generation: number; signal: AbortSignal } {
    this.controller?.abort();
    this.controller = new AbortController();
    return { generation: ++this.value, signal: this.controller.signal };
  }

  /** Cancels what runs; its result will be dropped. */
  cancel(): void {
    this.controller?.abort();
    this.controller = null;
    this.value++;
  }

  /** True while `generation` is the latest one. */
  current(generation: number): boolean {
    return generation === this.value;
  }

  /** Marks the operation of `generation` as ended. */
  done(generation: number): void {
    if (generation === this.value) this.controller = null;
  }

  /** True while an operation runs. */
  get running(): boolean {
    return this.controller !== null;
  }
}
