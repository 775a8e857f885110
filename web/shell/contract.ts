/** What a feature folder sees of the workspace: the context a panel is drawn with, and the slots. */
import type { ComponentChildren } from 'preact';
import type { EditorView } from '@codemirror/view';
import type * as Y from 'yjs';
import type { ReadArchive, ReadWorkshop, WrittenArchive, WrittenWorkshop } from '../archive';
import type { SessionControl } from '../editor';
import type { LocalText } from '../base';
import type { ImportDraft, SceneView, WorkDetails, WorkView } from '../model';
import type { SessionPresence, SyncState } from '../sync';
import type { GenesisCertificate, Writer } from '../writer';
import type { NameRequest } from './name-dialog';
import type { ShellRuntime } from './offline/runtime';
import type { PanelId } from './panels';
import type { Preferences } from './preferences';

/** A catalog entry as the interface lists it. */
export interface BookEntry {
  readonly id: string;
  readonly title: string;
  readonly details?: WorkDetails;
  readonly archived?: boolean;
  readonly ready?: boolean;
  readonly example?: string;
  readonly erasing?: boolean;
  readonly channel?: unknown;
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
  readonly canErase?: boolean;
  /** The sync state of the active work ("off" when it is not shared). */
  readonly syncState?: SyncState;
  /** Why the exchange failed, when it did. */
  readonly syncFailure?: unknown;
  /** A relay is known. */
  readonly canPair?: boolean;
  /** Starts the exchange again after a failure. */
  retrySync?(): Promise<unknown>;
  /** A join waits for the work. */
  readonly pairing?: boolean;
  /** The presence of the active work's relay session, while one runs. */
  readonly presence?: SessionPresence | null;
  /** The invitation of the active work (a new channel with `newGroup`). */
  enableSync?(newGroup?: boolean): Promise<string>;
  /** Stops sharing the active work on this device. */
  disconnectSync?(): Promise<unknown>;
  /** Joins the work of an invitation and opens it. */
  join?(invitation: string): Promise<unknown>;
  /** Ends a join that waits. */
  cancelPairing?(): void;
  /** Makes an independent copy of the active shared work and opens it. */
  fork?(title: string): Promise<unknown>;
  subscribe(listener: () => void): () => void;
  select(id: string): Promise<unknown>;
  create(title: string, chapterTitle: string, sceneTitle: string): Promise<unknown>;
  /** Opens an import draft as a new work; retrying with the same draft reuses its entry. */
  importNew(draft: ImportDraft): Promise<unknown>;
  updateDetails(id: string, details: { title: string; author: string; summary: string }): Promise<unknown>;
  archive(id: string, archived: boolean): Promise<unknown>;
  eraseArchived(id: string, typedTitle: string): Promise<unknown>;
  retryExample(): Promise<unknown>;
  reloadAfterSaving(action: () => unknown): Promise<unknown>;
  exportArchive(signal?: AbortSignal): Promise<WrittenArchive>;
  exportWorkshop(signal?: AbortSignal): Promise<WrittenWorkshop>;
  restoreArchive(archive: ReadArchive): Promise<string>;
  restoreWorkshop(workshop: ReadWorkshop, signal?: AbortSignal): Promise<number>;
  /** A genesis record of the active work, prepared after it settled. */
  exportGenesis(): Promise<GenesisCertificate>;
  settled(): Promise<unknown>;
  close(): unknown;
}

/** The card being edited in the references panel, the rail's undo target meanwhile. */
export interface CardTarget {
  readonly view: EditorView | null;
  readonly undoManager: Y.UndoManager | null;
}

/** The editor's current selection in the open scene, and the Writer's revision at that moment. */
export interface EditorSelectionInfo {
  readonly sceneId: string;
  /** Start and end of the selection in the scene's text (UTF-16 units); equal for a bare cursor. */
  readonly from: number;
  readonly to: number;
  readonly changeId: number;
}

/** Handed to panel contents: the open work and what the workspace does for them. */
export interface PanelContext {
  readonly library: LibraryLike;
  /** The offline shell of the page: packaged mode, offline state, updates and installation. */
  readonly runtime: ShellRuntime;
  readonly writer: Writer;
  /** The work as read for this draw. */
  readonly work: WorkView;
  readonly prefs: Preferences;
  /** Stores new preferences (and applies their theme and language). */
  setPrefs(next: Preferences): void;
  /** The scene open in the writing area. */
  readonly sceneId: string | null;
  /** A panel's title in the interface language. */
  panelTitle(id: PanelId): string;
  /** Opens a panel, or closes the open one with null. */
  openPanel(id: PanelId | null): void;
  selectScene(id: string): void;
  /** Shows the name dialog: where the request's `anchor` is drawn, else at the top of the panel. */
  requestName(request: NameRequest): void;
  /** The name dialog of the open request when it is anchored at `anchor`; nothing otherwise. */
  nameDialogAt(anchor: string): ComponentChildren;
  /**
   * Shows the workspace notice; an empty text hides it. Give a function of the language when
   * the text comes from a text table, so that the message follows a change of language.
   */
  showNotice(text: LocalText): void;
  /** Opens another work, then its plan. */
  openWork(id: string): Promise<void>;
  /** The writing session of this workspace (counter and goal). */
  readonly session: SessionControl;
  /** Words of the active manuscript. */
  readonly words: number;
  readonly card: CardTarget;
  setCard(update: Partial<CardTarget>): void;
  /** The selection of the manuscript editor, when one is shown for the open scene. */
  editorSelection(): EditorSelectionInfo | null;
}

/** Handed to the writing area and the chrome around it. */
export interface WritingContext extends PanelContext {
  readonly scene: SceneView | null;
  readonly scenes: readonly SceneView[];
  /** The live manuscript editor, when one is shown. */
  readonly view: EditorView | null;
  setView(view: EditorView | null): void;
  /** Where this device left the work, until the first editor of the workspace is built. */
  readonly resumeAt: { readonly scene: string; readonly anchor: number; readonly head: number } | null;
}

/** Draws the content of one panel. */
export type PanelRender = (ctx: PanelContext) => ComponentChildren;

/** The content of each panel that has one; the others say that they are coming. */
export type PanelTable = Readonly<Partial<Record<PanelId, PanelRender>>>;

/** What the parts of the front end draw inside the workspace. */
export interface WorkspaceSlots {
  readonly panels: PanelTable;
  /** The writing area for the open scene (or for a work whose scenes are all in the trash). */
  writing?(ctx: WritingContext): ComponentChildren;
  /** Controls of the rail before the library button (undo and redo). */
  railStart?(ctx: WritingContext): ComponentChildren;
  /** Controls at the end of the top chrome (fullscreen). */
  chromeEnd?(ctx: WritingContext): ComponentChildren;
  /** Beside the save state while the work is shared with other devices (the sync state). */
  saveStateEnd?(ctx: WritingContext): ComponentChildren;
}
