/** Keeps the local cursor in the presence awareness only while the author is in the editor. */
import type { Extension } from '@codemirror/state';
import { ViewPlugin, type EditorView } from '@codemirror/view';
import type { Awareness } from 'y-protocols/awareness';

function presencePlugin(awareness: Awareness) {
  return ViewPlugin.fromClass(
    class {
      private frame = 0;
      private readonly onWindow = (e: Event) => {
        if (e.target !== window) return;
        if (e.type === 'blur') this.clear();
        else this.announce();
      };
      private readonly onVisibility = () => {
        if (document.visibilityState === 'hidden') this.clear();
        else this.announce();
      };

      constructor(private readonly view: EditorView) {
        window.addEventListener('focus', this.onWindow);
        window.addEventListener('blur', this.onWindow);
        document.addEventListener('visibilitychange', this.onVisibility);
      }

      clear() {
        if (awareness.getLocalState()?.cursor != null) awareness.setLocalStateField('cursor', null);
      }

      // The binding announces the cursor on any update while focused; several
      // requests within one frame give one empty transaction.
      announce() {
        if (this.frame) return;
        this.frame = requestAnimationFrame(() => {
          this.frame = 0;
          this.view.dispatch({});
        });
      }

      destroy() {
        if (this.frame) cancelAnimationFrame(this.frame);
        this.frame = 0;
        window.removeEventListener('focus', this.onWindow);
        window.removeEventListener('blur', this.onWindow);
        document.removeEventListener('visibilitychange', this.onVisibility);
        this.clear();
      }
    },
    {
      eventHandlers: {
        focus() {
          this.announce();
        },
        blur() {
          this.clear();
        },
      },
    },
  );
}

/** The focus and blur handlers of presence; nothing without an awareness. */
export function presenceHandlers(awareness: Awareness | null): Extension {
  return awareness ? presencePlugin(awareness) : [];
}
