import type { PanelContext } from '../shell';
import { capacityMessage } from '../model';

/**
 * Wraps a name-dialog action so that a capacity refusal shows the "change"
 * capacity message. The dialog shows its own failure notice when the action
 * fails, so ours is put after it, on the next turn; the dialog stays open.
 */
export function withCapacityNotice(ctx: PanelContext, action: (value: string) => unknown): (value: string) => unknown {
  return (value) => {
    try {
      return action(value);
    } catch (error) {
      const text = capacityMessage(error, ctx.prefs.language, 'change');
      if (text !== null) setTimeout(() => ctx.showNotice(text), 0);
      throw error;
    }
  };
}
