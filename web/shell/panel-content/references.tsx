/** The reference cards' panel, each card edited in an editor of its own. */
import { ManuscriptEditor } from '../../editor';
import { ReferencesPanel } from '../../references';
import type { PanelTable } from '../contract';

// The card editor keys its remembered selection by a per-text id.
const cardKeys = new WeakMap<object, string>();
function cardKey(text: object): string {
  let key = cardKeys.get(text);
  if (!key) cardKeys.set(text, (key = `card-${crypto.randomUUID()}`));
  return key;
}

/** The content of the reference cards' panel. */
export const REFERENCES_PANELS: PanelTable = {
  references: (ctx) => (
    <ReferencesPanel
      ctx={ctx}
      onCardEditor={(undoManager) => ctx.setCard({ undoManager })}
      editor={(card) => (
        <ManuscriptEditor
          sceneId={cardKey(card.text)}
          text={card.text}
          undoManager={card.undoManager}
          focus="all"
          format="prose"
          label={card.label}
          language={null}
          awareness={null}
          onView={(view) => ctx.setCard({ view })}
          frenchSpacing={ctx.prefs.frenchSpacing}
        />
      )}
    />
  ),
};
