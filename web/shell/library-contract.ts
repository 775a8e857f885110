/** What the shell uses of the Library and its Writer. */
import type { Writer } from '../writer';

/** A catalog entry as the interface lists it. */
export interface BookEntry {
  id: string;
  title: string;
  details?: { author?: string; summary?: string; language?: 'fr' | 'en' };
  archived?: boolean;
  ready?: boolean;
  example?: string;
  erasing?: boolean;
  channel?: unknown;
}

/** The Library as the workspace drives it. */
export interface LibraryLike {
  readonly busy: boolean;
  readonly activeId: string | null | undefined;
  readonly books: readonly BookEntry[];
  readonly writer: Writer | null | undefined;
  readonly linked: boolean;
  readonly catalogError?: unknown;
  readonly exampleError?: unknown;
  subscribe(listener: () => void): () => void;
  select(id: string): Promise<unknown>;
  create(title: string, chapterTitle: string, sceneTitle: string): Promise<unknown>;
  updateDetails(id: string, details: { title: string; author?: string; summary?: string }): Promise<unknown>;
  archive(id: string, archived: boolean): Promise<unknown>;
  eraseArchived(id: string, typedTitle: string): Promise<unknown>;
  retryExample(): Promise<unknown>;
  reloadAfterSaving(action: () => unknown): Promise<unknown>;
  settled(): Promise<unknown>;
  close(): unknown;
  readonly canErase?: boolean;
}
