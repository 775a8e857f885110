/** Selects a chosen match as soon as the editor shows its scene. */
import { useEffect } from 'preact/hooks';
import { boundText, revealRange } from '../editor';
import type { WritingContext } from '../shell';
import { forgetMatch, rememberedMatch } from './remembered';
import { rememberedRange } from './selection';
import { SEARCH_TEXTS } from './texts';

/**
 * Drawn with the writing area; draws nothing. Once the editor is bound to the
 * chosen match's scene, the match is consumed: revealed when the work has not
 * moved and the passage is still in place, otherwise the author is told to search again.
 */
export function RevealRemembered(props: { ctx: WritingContext }) {
  const { ctx } = props;
  useEffect(() => {
    const match = rememberedMatch(ctx.writer);
    const { view, scene } = ctx;
    if (!match || !view || !scene || scene.id !== match.sceneId || boundText(view) !== scene.text) return;
    forgetMatch(ctx.writer);
    const range = rememberedRange(match, scene.id, ctx.writer.changeId, view.state.doc.toString());
    if (range) revealRange(view, range.anchor, range.head);
    else ctx.showNotice(SEARCH_TEXTS[ctx.prefs.language].textChanged);
  });
  return null;
}
