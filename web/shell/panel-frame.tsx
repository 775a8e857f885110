/** The side panel around a part's content: back and close buttons, heading, tabs, the name dialog. */
import type { ComponentChildren, RefObject } from 'preact';
import type { Language } from '../base';
import { PANELS, PERSONAL_TABS, WORK_TABS, backTarget, panelTitle, type PanelId } from './panels';
import { TabList } from './tab-list';
import type { ShellTexts } from './texts';

/** Props of {@link PanelFrame}. */
export interface PanelFrameProps {
  readonly panelRef: RefObject<HTMLElement | null>;
  readonly panel: PanelId | null;
  readonly language: Language;
  readonly t: ShellTexts;
  readonly workTitle: string;
  /** Whether a naming request is open (its form then takes the back button). */
  readonly naming: boolean;
  /** The name dialog of a request that names no place of its own, drawn at the top. */
  readonly topDialog: ComponentChildren;
  /** Renames the work from the heading of a work panel. */
  renameWork(opener: HTMLElement): void;
  closeNameRequest(): void;
  openPanel(id: PanelId | null): void;
  readonly children: ComponentChildren;
}

// Plan, settings and the session panel lead back to the library whatever the table says.
const BACK_TO_LIBRARY: readonly PanelId[] = ['plan', 'settings', 'session'];

/** The panel, hidden when none is open. */
export function PanelFrame(props: PanelFrameProps) {
  const { panel, language, t } = props;
  const family = panel ? PANELS[panel].family : null;
  const tabs = panel && WORK_TABS.includes(panel) ? WORK_TABS : panel && PERSONAL_TABS.includes(panel) ? PERSONAL_TABS : null;
  const back = panel ? (BACK_TO_LIBRARY.includes(panel) ? 'library' : backTarget(panel)) : null;

  const heading = () => {
    if (family === 'library') return <h2 class="library-heading" tabIndex={-1}>{t.library}</h2>;
    if (family === 'author') return <h2 tabIndex={-1}>{t.workshop}</h2>;
    if (panel === 'session') return <h2 tabIndex={-1}>{t.yourSession}</h2>;
    return (
      <h2>
        <button type="button" class="work-title-button" onClick={(e) => props.renameWork(e.currentTarget as HTMLElement)}>
          {props.workTitle}
        </button>
      </h2>
    );
  };

  return (
    <aside id="work-panel" ref={props.panelRef} hidden={!panel} class={panel ? `panel panel-${panel}` : 'panel'}>
      {panel && (
        <>
          <header class="panel-header">
            {back && (
              <button type="button" class="panel-back" onClick={() => (props.naming ? props.closeNameRequest() : props.openPanel(back))}>
                {t.back}
                {panelTitle(back, language)}
              </button>
            )}
            <button type="button" class="panel-close" onClick={() => props.openPanel(null)}>
              {t.close}
            </button>
            {heading()}
          </header>
          {tabs ? (
            <TabList ids={tabs} current={panel} language={language} onPick={props.openPanel} />
          ) : (
            <h3 class="panel-section-title" tabIndex={-1}>
              {panelTitle(panel, language)}
            </h3>
          )}
          {props.topDialog}
          <div class="panel-body">{props.children}</div>
        </>
      )}
    </aside>
  );
}
