/** How the workspace follows its Writer without drawing inside the frame of a keystroke. */
import { useEffect, useState } from 'preact/hooks';
import { readableWork, type Writer } from '../writer';

/** The longest a redraw waits when no frame comes (a hidden page draws none). */
const LATEST_MS = 100;

/**
 * Redraws the calling component after changes of `writer`. A change of the work's structure
 * (scenes, chapters, titles: a new work view) redraws at once; any other change (typing, the save
 * state, versions) redraws once right after the next frame, however many came before it, so that
 * the editor's own update is all a keystroke waits for.
 */
export function useWriterRenders(writer: Writer): void {
  const [, setTick] = useState(0);
  useEffect(() => {
    let shown = readableWork(writer);
    let frame: number | null = null;
    let timer: ReturnType<typeof setTimeout> | null = null;
    let latest: ReturnType<typeof setTimeout> | null = null;
    const cancel = () => {
      if (frame !== null) cancelAnimationFrame(frame);
      if (timer !== null) clearTimeout(timer);
      if (latest !== null) clearTimeout(latest);
      frame = timer = latest = null;
    };
    const draw = () => {
      cancel();
      shown = readableWork(writer);
      setTick((n) => n + 1);
    };
    const stop = writer.subscribe(() => {
      if (readableWork(writer) !== shown) return draw();
      if (latest !== null) return;
      // After the frame's paint, as a task of its own.
      frame = requestAnimationFrame(() => {
        frame = null;
        timer = setTimeout(draw, 0);
      });
      latest = setTimeout(draw, LATEST_MS);
    });
    return () => {
      stop();
      cancel();
    };
  }, [writer]);
}
