/** The references panel: active or archived cards, one selected card with its editor, creation and export. */
import type { ComponentChildren } from 'preact';
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import type * as Y from 'yjs';
import {
  createReference,
  Limit,
  REFERENCE_KINDS,
  renameReference,
  setReferenceArchived,
  type ReferenceKind,
  type ReferenceView,
} from '../model';
import { saveFile } from '../files';
import type { PanelContext } from '../shell';
import { REFERENCES_FILE, referencesJson } from './export';
import { applyFocusIntent, type FocusIntent } from './focus-intent';
import { referenceTexts } from './texts';

/** What the card editor is given; the workspace's editor draws it. */
export interface CardEditorProps {
  text: Y.Text;
  undoManager: Y.UndoManager;
  label: string;
}

type View = 'active' | 'archived';
type ExportState = 'idle' | 'saving' | 'failed';

// Focus targets of each change, best first.
const Target = {
  write: '.reference-write',
  titleField: '.reference-title-field',
  newTitle: '.reference-new-title',
  choose: '.reference-choose',
  toggle: '.reference-toggle',
} as const;

/**
 * The content of the `references` panel. `editor` draws the card text
 * editor; `onCardEditor` learns the undo manager of the card being edited
 * (null when none), so that the rail's undo and redo can aim at it.
 */
export function ReferencesPanel(props: {
  ctx: PanelContext;
  editor(props: CardEditorProps): ComponentChildren;
  onCardEditor?(undoManager: Y.UndoManager | null): void;
}) {
  const { ctx } = props;
  const { writer } = ctx;
  const t = referenceTexts(ctx.prefs.language);
  const cards = ctx.work.references;
  const [view, setView] = useState<View>('active');
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [failed, setFailed] = useState(false);
  const [exportState, setExportState] = useState<ExportState>('idle');
  const [kind, setKind] = useState<ReferenceKind>('character');
  const [newTitle, setNewTitle] = useState('');
  const [title, setTitle] = useState('');
  const root = useRef<HTMLDivElement>(null);
  const intent = useRef<FocusIntent | null>(null);
  const saving = useRef<AbortController | null>(null);

  const inView = cards.filter((c) => c.archived === (view === 'archived'));
  // Only a card of the current view can be selected; one archived elsewhere drops out.
  const selected = inView.find((c) => c.id === selectedId) ?? null;
  const full = cards.length >= Limit.references;
  const anyArchived = cards.some((c) => c.archived);

  useEffect(() => {
    if (selectedId !== null && selected === null) setSelectedId(null);
  }, [selectedId, selected]);

  // The title field follows the card: another card, or a rename from elsewhere.
  useEffect(() => setTitle(selected?.title ?? ''), [selected?.id, selected?.title]);

  // A new work: failure and export state go, a running save is cancelled.
  useEffect(() => {
    setFailed(false);
    setExportState('idle');
    return () => saving.current?.abort();
  }, [writer]);

  const undoManager = selected ? writer.undoFor(selected.text) : null;
  const report = useRef(props.onCardEditor);
  report.current = props.onCardEditor;
  useEffect(() => {
    report.current?.(undoManager);
    return () => report.current?.(null);
  }, [undoManager]);

  useLayoutEffect(() => {
    if (intent.current && root.current && applyFocusIntent(root.current, intent.current)) intent.current = null;
  });

  const change = (control: EventTarget | null, targets: readonly string[], run: () => void) => {
    setFailed(false);
    try {
      run();
    } catch {
      setFailed(true);
      return;
    }
    intent.current = { control: control as Element | null, targets };
  };

  const rename = (e: Event) => {
    e.preventDefault();
    if (!selected) return;
    const card = selected;
    change((e as SubmitEvent).submitter ?? null, [Target.titleField], () => renameReference(writer.doc, card.id, title));
  };

  const create = (e: Event) => {
    e.preventDefault();
    if (full) return;
    change((e as SubmitEvent).submitter ?? null, [Target.write], () => {
      setSelectedId(createReference(writer.doc, kind, newTitle));
      setNewTitle('');
    });
  };

  const archive = (e: MouseEvent, card: ReferenceView) => {
    const archiving = !card.archived;
    const targets = archiving ? [Target.choose, Target.newTitle, Target.toggle] : [Target.choose, Target.toggle, Target.newTitle];
    change(e.currentTarget, targets, () => {
      setReferenceArchived(writer.doc, card.id, archiving);
      setSelectedId(null);
    });
  };

  const toggle = () => {
    setView(view === 'active' ? 'archived' : 'active');
    setSelectedId(null);
    setFailed(false);
  };

  const save = async () => {
    if (exportState === 'saving') return;
    const controller = new AbortController();
    saving.current = controller;
    setExportState('saving');
    try {
      await saveFile(referencesJson(cards), REFERENCES_FILE.type, REFERENCES_FILE.name, controller.signal);
      if (!controller.signal.aborted) setExportState('idle');
    } catch {
      // A cancelled save says nothing.
      if (!controller.signal.aborted) setExportState('failed');
    } finally {
      if (saving.current === controller) saving.current = null;
    }
  };

  const writeInCard = () => {
    const box = root.current?.querySelector<HTMLElement>('.reference-editor');
    const field = box?.querySelector<HTMLElement>('[contenteditable="true"], textarea, input');
    (field ?? box)?.focus();
  };

  const cardLabel = (c: ReferenceView) => `${t.kindNames[c.kind]} · ${c.title}`;

  return (
    <div class="references" ref={root}>
      <h4 class="references-heading">{view === 'active' ? t.activeCards : t.archivedCards}</h4>
      {failed && (
        <p class="references-failure" role="alert">
          {t.cardUnchanged}
        </p>
      )}
      {inView.length === 0 && <p class="references-empty">{view === 'archived' ? t.noArchived : t.noActive}</p>}
      {view === 'active' && full && <p class="references-limit">{t.limitReached}</p>}

      {inView.length > 0 && (
        <label class="references-field">
          {t.chooseCard}
          <select
            class="reference-choose"
            value={selected?.id ?? ''}
            onChange={(e) => {
              const id = (e.target as HTMLSelectElement).value;
              setSelectedId(id === '' ? null : id);
            }}
          >
            <option value="">{t.chooseCard}</option>
            {inView.map((c) => (
              <option key={c.id} value={c.id}>
                {cardLabel(c)}
              </option>
            ))}
          </select>
        </label>
      )}

      {selected && undoManager && (
        <section class="reference-card">
          <h5 class="reference-card-title">{selected.title}</h5>
          <form class="reference-rename" onSubmit={rename}>
            <label class="references-field">
              {t.cardTitle}
              <input
                class="reference-title-field"
                type="text"
                required
                maxLength={Limit.title}
                value={title}
                onInput={(e) => setTitle((e.target as HTMLInputElement).value)}
              />
            </label>
            <button type="submit">{t.rename}</button>
          </form>
          <div class="reference-editor">
            {props.editor({ text: selected.text, undoManager, label: t.cardText })}
          </div>
          <button type="button" class="reference-write" onClick={writeInCard}>
            {t.writeInCard}
          </button>
          <button type="button" class="reference-archive" onClick={(e) => archive(e, selected)}>
            {view === 'active' ? t.archive : t.restore}
          </button>
        </section>
      )}

      {!selected && view === 'active' && (
        <>
          {inView.length > 0 && <p class="references-note">{t.chooseAbove}</p>}
          <form class="reference-new" onSubmit={create}>
            <h5>{t.newCard}</h5>
            <label class="references-field">
              {t.cardType}
              <select value={kind} onChange={(e) => setKind((e.target as HTMLSelectElement).value as ReferenceKind)}>
                {REFERENCE_KINDS.map((k) => (
                  <option key={k} value={k}>
                    {t.kindNames[k]}
                  </option>
                ))}
              </select>
            </label>
            <label class="references-field">
              {t.cardTitle}
              <input
                class="reference-new-title"
                type="text"
                required
                maxLength={Limit.title}
                value={newTitle}
                onInput={(e) => setNewTitle((e.target as HTMLInputElement).value)}
              />
            </label>
            <button type="submit" disabled={full}>
              {t.createCard}
            </button>
          </form>
        </>
      )}

      {selected && view === 'active' && (
        <button
          type="button"
          class="reference-new-button"
          onClick={(e) => {
            setSelectedId(null);
            intent.current = { control: e.currentTarget, targets: [Target.newTitle] };
          }}
        >
          {t.newCard}
        </button>
      )}

      {(view === 'archived' || anyArchived) && (
        <button type="button" class="reference-toggle" aria-pressed={view === 'archived'} onClick={toggle}>
          {view === 'archived' ? t.activeCards : t.archivedCards}
        </button>
      )}

      {cards.length > 0 && (
        <details class="references-export">
          <summary>{t.exportCards}</summary>
          <p class="references-note">{t.exportNote}</p>
          <button
            type="button"
            disabled={exportState === 'saving'}
            aria-busy={exportState === 'saving' ? 'true' : undefined}
            onClick={() => void save()}
          >
            {t.saveCards}
          </button>
          {exportState === 'failed' && (
            <p class="references-failure" role="alert">
              {t.exportFailed}
            </p>
          )}
        </details>
      )}
    </div>
  );
}
