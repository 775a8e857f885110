/** The undo managers of a work's texts: one per text, made on first request. */
import * as Y from 'yjs';

/** Undo history per text, tracking the editor's untagged changes only. */
export class UndoManagers {
  private readonly managers = new Map<Y.Text, Y.UndoManager>();

  /** The undo manager of one text, made on first request and kept until `destroy`. */
  for(text: Y.Text): Y.UndoManager {
    let manager = this.managers.get(text);
    if (!manager) {
      manager = new Y.UndoManager(text, { captureTimeout: 500, trackedOrigins: new Set([null]) });
      this.managers.set(text, manager);
    }
    return manager;
  }

  /** Closes the open undo step of these texts (or of all), so that the next change is a step of its own. */
  stopCapturing(texts: Iterable<Y.Text> | 'all'): void {
    if (texts === 'all') {
      for (const manager of this.managers.values()) manager.stopCapturing();
      return;
    }
    for (const text of texts) this.managers.get(text)?.stopCapturing();
  }

  /** Destroys every manager. */
  destroy(): void {
    for (const manager of this.managers.values()) manager.destroy();
    this.managers.clear();
  }
}
