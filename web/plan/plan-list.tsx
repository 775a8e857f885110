/** The plan itself: season groups, chapters, scenes, their actions, moves and the plan's undo. */
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { countForm } from '../base';
import type * as Y from 'yjs';
import { displayLabel } from '../editor';
import type { PanelContext } from '../shell';
import { ActionsMenu, type MenuItem } from './actions-menu';
import { panelContent } from './content-box';
import { refusalText } from './failures';
import { MoveDialog } from './move-dialog';
import { applyMove, itemKey, type MoveRequest, type PlanItem } from './moves';
import { AddChapterButton, AddSceneButton, AddSeasonButton } from './add-buttons';
import { DragOverlay } from './drag-overlay';
import { itemActions } from './item-actions';
import { planOf, type PlanChapter, type PlanGroup } from './outline';
import { planTexts } from './texts';
import { createPlanUndo } from './undo';
import { useDrag } from './use-drag';

// The plan undo lives as long as the panel (and is made again for a new Writer).
function usePlanUndo(doc: Y.Doc): Y.UndoManager | null {
  const [undo, setUndo] = useState<Y.UndoManager | null>(null);
  useEffect(() => {
    const manager = createPlanUndo(doc);
    setUndo(manager);
    return () => manager.destroy();
  }, [doc]);
  return undo;
}

/** The plan of the work in `ctx`. */
export function PlanList(props: { ctx: PanelContext }) {
  const { ctx } = props;
  const { writer, work, prefs } = ctx;
  const language = prefs.language;
  const t = planTexts(language);
  const series = work.series !== undefined;
  const plan = planOf(work);
  const number = new Intl.NumberFormat(language);
  const words = (n: number) => `${number.format(n)}${countForm(language, n, t.words)}`;

  const [menu, setMenu] = useState<string | null>(null);
  const [moving, setMoving] = useState<PlanItem | null>(null);
  const [status, setStatus] = useState('');
  const undo = usePlanUndo(writer.doc);
  const root = useRef<HTMLDivElement>(null);
  const focusAfter = useRef<string | null>(null);

  const scroller = () => (root.current ? panelContent(root.current) : null);

  // Shared by the move dialog and drag and drop: same move, same messages.
  const runMove = (request: MoveRequest): string | null => {
    const revision = writer.changeId;
    try {
      applyMove(writer.doc, request);
    } catch (error) {
      ctx.showNotice((l) => refusalText(error, l, planTexts(l).moveFailed));
      return refusalText(error, language, t.moveFailed);
    }
    ctx.showNotice('');
    setStatus(writer.changeId !== revision ? t.moveDone : '');
    return null;
  };

  const drag = useDrag({
    plan: root,
    scroller,
    blocked: () => moving !== null || menu !== null,
    onDrop: runMove,
  });

  // Every piece of plan state belongs to one Writer.
  useEffect(() => {
    setMenu(null);
    setMoving(null);
    setStatus('');
    drag.reset();
  }, [writer, drag.reset]);

  // Focus that must wait for the next drawing (after a move reorders the rows).
  useLayoutEffect(() => {
    const key = focusAfter.current;
    if (key === null) return;
    focusAfter.current = null;
    root.current?.querySelector<HTMLElement>(`[data-actions="${CSS.escape(key)}"]`)?.focus();
  });

  const closeMove = () => {
    if (moving) focusAfter.current = itemKey(moving);
    setMoving(null);
  };

  const { rename, trash, changeSeason } = itemActions(ctx);

  const menuItems = (item: PlanItem): MenuItem[] => {
    const items: MenuItem[] = [
      { label: t.move, run: () => setMoving(item) },
      { label: t.rename, run: (b) => rename(item, b) },
    ];
    if (item.kind === 'chapter' && series) items.push({ label: t.moveToSeason, run: (b) => changeSeason(item.id, b) });
    if (item.kind === 'scene') items.push({ label: t.moveToTrash, run: () => trash(item.id) });
    return items;
  };

  const actions = (item: PlanItem, shown: string) => {
    const key = itemKey(item);
    return (
      <ActionsMenu
        label={`${t.actionsFor} ${shown}`}
        actionsKey={key}
        items={menuItems(item)}
        open={menu === key}
        onOpenChange={(open) => setMenu(open ? key : null)}
      />
    );
  };

  const renameButton = (item: PlanItem, label: string, shown: string) => (
    <button
      type="button"
      class="plan-rename"
      aria-label={`${label} ${shown}`}
      title={`${label} ${shown}`}
      onClick={(e) => rename(item, e.currentTarget as HTMLElement)}
    >
      ✎
    </button>
  );

  const moveDialog = (item: PlanItem) =>
    moving && itemKey(moving) === itemKey(item) ? (
      <MoveDialog
        item={moving}
        work={work}
        language={language}
        onClose={closeMove}
        onMove={(chapter, before) => {
          const request: MoveRequest = { item: moving, before };
          if (chapter !== undefined) request.chapter = chapter;
          const refusal = runMove(request);
          if (refusal === null) closeMove();
          return refusal;
        }}
      />
    ) : null;

  const sceneRow = (chapter: PlanChapter, scene: PlanChapter['scenes'][number]) => {
    const item: PlanItem = { kind: 'scene', id: scene.id, title: scene.title, chapter: chapter.id };
    const shown = displayLabel(scene.title, 'scene', language);
    const current = scene.id === ctx.sceneId;
    const dragged = drag.view?.item.kind === 'scene' && drag.view.item.id === scene.id;
    return (
      <li key={scene.id} class={`plan-scene${current ? ' current' : ''}${dragged ? ' plan-drag-source' : ''}`} data-plan-scene={scene.id}>
        <div class="plan-row">
          <button
            type="button"
            class="plan-title"
            aria-current={current ? 'true' : undefined}
            title={shown}
            onPointerDown={(e) => drag.start(e, item, '')}
            onClick={() => ctx.selectScene(scene.id)}
            onDblClick={(e) => rename(item, e.currentTarget as HTMLElement)}
          >
            {shown}
          </button>
          <span class="plan-words">{words(writer.words(scene.text))}</span>
          {renameButton(item, t.rename, shown)}
          {actions(item, shown)}
        </div>
        {moveDialog(item)}
        {ctx.nameDialogAt(itemKey(item))}
      </li>
    );
  };

  const chapterBlock = (group: PlanGroup, chapter: PlanChapter) => {
    const item: PlanItem = { kind: 'chapter', id: chapter.id, title: chapter.title };
    const shown = displayLabel(chapter.title, series ? 'episode' : 'chapter', language);
    const count = chapter.scenes.reduce((n, s) => n + writer.words(s.text), 0);
    const dragged = drag.view?.item.kind === 'chapter' && drag.view.item.id === chapter.id;
    return (
      <li key={chapter.id} class={`plan-chapter${dragged ? ' plan-drag-source' : ''}`} data-plan-chapter={chapter.id}>
        <div class="plan-row plan-chapter-row">
          <button
            type="button"
            class="plan-title plan-chapter-title"
            title={shown}
            onPointerDown={(e) => drag.start(e, item, group.id ?? '')}
            onClick={() => {
              const first = chapter.scenes[0];
              if (first) ctx.selectScene(first.id);
            }}
          >
            {shown}
          </button>
          <span class="plan-words">{words(count)}</span>
          {renameButton(item, series ? t.renameEpisode : t.renameChapter, shown)}
          {actions(item, shown)}
        </div>
        {moveDialog(item)}
        {ctx.nameDialogAt(itemKey(item))}
        <ul class="plan-scenes">{chapter.scenes.map((s) => sceneRow(chapter, s))}</ul>
        <AddSceneButton ctx={ctx} chapter={chapter} />
      </li>
    );
  };

  const groupBlock = (group: PlanGroup) => {
    const real = group.id !== null;
    const item: PlanItem | null = real ? { kind: 'season', id: group.id as string, title: group.title ?? '' } : null;
    return (
      <section key={group.id ?? ''} class="plan-group" data-plan-group={group.id ?? ''}>
        {series && (
          <div class="plan-row plan-season-row">
            <h4 class="plan-season-title">{group.title ?? t.unassignedEpisodes}</h4>
            {item && renameButton(item, t.renameSeason, item.title)}
            {item && actions(item, item.title)}
          </div>
        )}
        {item && moveDialog(item)}
        {item && ctx.nameDialogAt(itemKey(item))}
        <ul class="plan-chapters">{group.chapters.map((c) => chapterBlock(group, c))}</ul>
        {(!series || real) && <AddChapterButton ctx={ctx} group={group} />}
      </section>
    );
  };

  const dragging = drag.view !== null;
  const canUndo = (undo?.undoStack.length ?? 0) > 0;

  return (
    <div
      ref={root}
      class={`plan${dragging ? ' plan-dragging' : ''}`}
      data-plan-dragging={dragging ? 'true' : undefined}
    >
      <button type="button" class="plan-contributions" onClick={() => ctx.openPanel('workContributions')}>
        {t.workContributions}
      </button>
      {canUndo && (
        <button
          type="button"
          class="plan-undo"
          onClick={() => {
            try {
              undo?.undo();
            } catch (error) {
              ctx.showNotice((l) => refusalText(error, l, planTexts(l).moveFailed));
              return;
            }
            ctx.showNotice('');
            setStatus(t.moveUndone);
          }}
        >
          {t.undoMove}
        </button>
      )}
      <p class="plan-status" role="status">
        {status}
      </p>
      {plan.map(groupBlock)}
      {series && <AddSeasonButton ctx={ctx} />}
      {drag.view && <DragOverlay view={drag.view} t={t} />}
    </div>
  );
}
