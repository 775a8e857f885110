/** How the Library is opened, and what can stand in for the platform's defaults. */
import type { Catalog, OpenOptions } from '../storage';
import type { SyncSessionOptions } from '../sync';
import type { PairingReceiver } from './core';
import type { WriterJournal } from '../writer';

/** Opens the Journal of a work; null names the legacy work database. */
export type JournalFactory = (workId: string | null, options?: OpenOptions) => Promise<WriterJournal>;
/** Opens the Catalog of the library database. */
export type CatalogOpener = (options?: OpenOptions) => Promise<Catalog>;
/** Erases a work database; null names the legacy work database. */
export type Eraser = (workId: string | null) => Promise<void>;

/** First-work titles of a new library. */
export interface InitialWork {
  readonly title: string;
  readonly chapter: string;
  readonly scene: string;
}

/** Options of `Library.open`. Every replacement stands in for the platform default. */
export interface LibraryOptions {
  /** Open exactly this work ("explicit" opening): nothing is created, installed or erased. */
  readonly bookId?: string;
  readonly initial?: InitialWork;
  readonly catalog?: CatalogOpener;
  readonly journal?: JournalFactory;
  /** The relay endpoint, or null for none. */
  readonly relay?: string | null;
  /** Null turns erasing off. */
  readonly eraser?: Eraser | null;
  /** False turns both example works off. */
  readonly example?: boolean;
  /** False turns the screenplay example off. */
  readonly screenplayExample?: boolean;
  /** How the relay session connects and how often it polls (the platform's WebSocket by default). */
  readonly sync?: SyncSessionOptions;
  /** How a join receives the work; by default through the relay with the session's socket and clock. */
  readonly receive?: PairingReceiver;
}

/** Details given to `Library.updateDetails`. */
export interface DetailsInput {
  readonly title: string;
  readonly author: string;
  readonly summary: string;
}
