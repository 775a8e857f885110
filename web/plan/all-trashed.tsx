/** What the writing area shows instead of the editor when every scene is in the trash. */
import { useLayoutEffect, useRef } from 'preact/hooks';
import { startScene } from '../model';
import type { PanelContext } from '../shell';
import { nameRefusal } from './requests';
import { planTexts } from './texts';

/** The "all scenes are in the trash" section, with its way back. */
export function AllScenesTrashed(props: { ctx: PanelContext }) {
  const { ctx } = props;
  const t = planTexts(ctx.prefs.language);
  const heading = useRef<HTMLHeadingElement>(null);
  useLayoutEffect(() => {
    const active = document.activeElement;
    if (!active || active === document.body) heading.current?.focus();
  }, []);
  const create = (opener: HTMLElement) => {
    ctx.openPanel('plan');
    ctx.requestName({
      heading: t.createScene,
      initial: '',
      opener,
      action: (title) => {
        ctx.selectScene(startScene(ctx.writer.doc, t.chapter, title));
        ctx.openPanel(null);
      },
      refusal: nameRefusal('scene'),
    });
  };
  return (
    <section class="all-trashed">
      <h2 ref={heading} tabIndex={-1}>
        {t.allTrashed}
      </h2>
      <p>{t.allTrashedNote}</p>
      <div class="all-trashed-actions">
        <button type="button" onClick={() => ctx.openPanel('trash')}>
          {t.openTrash}
        </button>
        <button type="button" onClick={(e) => create(e.currentTarget as HTMLElement)}>
          {t.createScene}
        </button>
      </div>
    </section>
  );
}
