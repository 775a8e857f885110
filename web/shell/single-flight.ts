/** Runs one request at a time; results arriving after `dispose` are dropped. */
export class SingleFlight {
  private running = false;
  private disposed = false;

  /** Whether a request is under way. */
  get busy(): boolean {
    return this.running;
  }

  /**
   * Starts `task` unless another runs or the owner is gone; answers whether it
   * started. `onDone` and `onError` are skipped once disposed.
   */
  run<T>(task: () => Promise<T>, onDone: (value: T) => void, onError: (error: unknown) => void, onChange?: () => void): boolean {
    if (this.running || this.disposed) return false;
    this.running = true;
    onChange?.();
    void task().then(
      (value) => {
        this.running = false;
        if (!this.disposed) {
          onDone(value);
          onChange?.();
        }
      },
      (error: unknown) => {
        this.running = false;
        if (!this.disposed) {
          onError(error);
          onChange?.();
        }
      },
    );
    return true;
  }

  dispose(): void {
    this.disposed = true;
  }
}
