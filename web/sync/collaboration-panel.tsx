/** The collaboration panel: inviting, the contribution and review panels, separating, and who is present. */
import type { ComponentChildren } from 'preact';
import { useChanges } from '../base';
import type { PanelContext } from '../shell';
import { panelTexts } from './panel-texts';
import { PresenceSection } from './presence-section';

/** The panel's content; `contributions` is the contribution view drawn after presence. */
export function CollaborationPanel(props: { ctx: PanelContext; contributions?: ComponentChildren }) {
  const { ctx } = props;
  const { library, prefs } = ctx;
  useChanges(library);
  const t = panelTexts(prefs.language).collaboration;
  return (
    <div class="collaboration-panel">
      <section class="collaboration-invite" aria-label={t.invite}>
        <button type="button" class="open-sync" onClick={() => ctx.openPanel('sync')}>
          {t.invite}
        </button>
        <p class="collaboration-note">{t.inviteNote}</p>
      </section>
      <div class="collaboration-links">
        <button type="button" class="open-scene-contributions" disabled={!ctx.work.scenes.some((s) => s.id === ctx.sceneId && !s.trashed)} onClick={() => ctx.openPanel('sceneContributions')}>
          {t.contributions}
        </button>
        <button type="button" class="open-review" onClick={() => ctx.openPanel('review')}>
          {t.review}
        </button>
        {library.linked && (
          <button type="button" class="open-separate" onClick={() => ctx.openPanel('separate')}>
            {t.separate}
          </button>
        )}
      </div>
      <PresenceSection ctx={ctx} />
      {props.contributions}
    </div>
  );
}
