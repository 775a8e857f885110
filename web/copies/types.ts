/** Smallest copy, in bytes. */
export const MIN_COPY_BYTES = 40;
/** Largest copy, in bytes. */
export const MAX_COPY_BYTES = 33_554_432;

/** A folder the host granted; the page never learns its path. */
export interface NativeFolder {
  readonly kind: 'native-directory';
  /** Grant identifier: 64 lower-case hexadecimal digits. */
  readonly id: string;
  /** Display name, 1 to 256 UTF-16 units. */
  readonly name: string;
}

/** What a copy read back as; the browser's `File` satisfies it. */
export interface CopyFileContents {
  readonly size: number;
  arrayBuffer(): Promise<ArrayBuffer>;
}

/** The part of the browser's writable file stream a copy uses. */
export interface CopyWritable {
  write(data: Uint8Array<ArrayBuffer>): Promise<void>;
  close(): Promise<void>;
  abort(reason?: unknown): Promise<void>;
}

/** The part of the browser's file handle a copy uses. */
export interface CopyFileHandle {
  createWritable(): Promise<CopyWritable>;
  getFile(): Promise<CopyFileContents>;
}

/** Whether the page may write into a chosen folder now, or must ask first. */
export type CopyPermissionState = 'granted' | 'denied' | 'prompt';

/** The part of the browser's folder handle a copy uses. */
export interface BrowserFolder {
  readonly kind: 'directory';
  readonly name: string;
  queryPermission(options: { mode: 'readwrite' }): Promise<CopyPermissionState>;
  requestPermission(options: { mode: 'readwrite' }): Promise<CopyPermissionState>;
  getFileHandle(name: string, options: { create: boolean }): Promise<CopyFileHandle>;
}

/** A chosen copy folder as the page stores it. */
export type CopyFolder = NativeFolder | BrowserFolder;

/** What one write receives: the fields of a destination this layer reads. */
export interface CopyTarget {
  readonly directory: CopyFolder;
  /** 0 writes the "A" file, 1 the "B" file. */
  readonly slot: number;
  /** Names the browser's copy files: a lower-case UUID. */
  readonly token: string;
}

/** The digest and size of a copy as read back after writing. */
export interface CopyWritten {
  readonly sha256: string;
  readonly bytes: number;
}

/** Choosing a folder, testing access to it and writing copies into it. */
export interface CopyFiles {
  readonly kind: 'native' | 'browser';
  /** Asks the author for a folder; a dismissed picker rejects with an "AbortError" DOMException. */
  choose(): Promise<CopyFolder>;
  /** Whether copies may be written there; `ask` lets the browser ask the author. */
  permission(folder: CopyFolder, ask?: boolean): Promise<'granted' | 'denied'>;
  /** Gives up a folder the page no longer uses. */
  release(folder: CopyFolder): Promise<void>;
  /** Writes one copy into the target's slot and checks it was written whole. */
  write(target: CopyTarget, bytes: Uint8Array, signal: AbortSignal): Promise<CopyWritten>;
}
