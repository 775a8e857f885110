/** Work the page winds down before the desktop window may close. */
export class CloseHooks {
  private readonly hooks = new Set<() => Promise<void>>();

  /** Adds a hook; returns its removal. */
  add(hook: () => Promise<void>): () => void {
    this.hooks.add(hook);
    return () => void this.hooks.delete(hook);
  }

  /**
   * Runs every hook and waits for them, at most `limitMs`: a folder on a stalled disk must not
   * keep the window from closing once the author's text is saved.
   */
  async run(limitMs: number): Promise<void> {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const all = Promise.all([...this.hooks].map((hook) => hook().catch(() => undefined)));
    const limit = new Promise<void>((resolve) => (timer = setTimeout(resolve, limitMs)));
    try {
      await Promise.race([all, limit]);
    } finally {
      clearTimeout(timer);
    }
  }
}
