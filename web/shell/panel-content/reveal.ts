/** Revealing a contribution's passage in the editor, shared by the panels that list contributions. */
import type { RevealPassage } from '../../records/panels';
import { rememberMatch } from '../../search';
import type { PanelContext } from '../contract';

/**
 * A contribution's passage is revealed the way a chosen search result is: remembered for the
 * editor that next shows its scene, which drops any result waiting there.
 */
export const revealPassage =
  (ctx: PanelContext): RevealPassage =>
  (sceneId, from, to) => {
    const text = ctx.writer.work.scenes.find((s) => s.id === sceneId)?.text.toString() ?? '';
    rememberMatch(ctx.writer, { sceneId, from, to, text: text.slice(from, to), revision: ctx.writer.changeId });
  };
