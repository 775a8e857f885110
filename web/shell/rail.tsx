/** The rail at the window's edge: home link, the parts' controls, and the four panel buttons. */
import type { ComponentChildren } from 'preact';
import { isPackaged, openWebsite, WEBSITE_HOST, WEBSITE_URL } from '../host';
import { showNotice } from './notice';
import type { PanelId } from './panels';
import { shellTexts, type ShellTexts } from './texts';

/** Props of {@link Rail}. */
export interface RailProps {
  readonly t: ShellTexts;
  readonly workTitle: string;
  readonly panel: PanelId | null;
  /** Words of the work with their noun ("1 mot", "12 mots"), the tooltip of the session button. */
  readonly words: string;
  /** Controls of other parts, drawn before the library button. */
  readonly start: ComponentChildren;
  togglePanel(id: PanelId): void;
}

/** The rail; inside the desktop host the home link asks the host to open the website. */
export function Rail(props: RailProps) {
  const { t, panel } = props;
  const onHomeLink = async (e: MouseEvent) => {
    if (!isPackaged()) return;
    e.preventDefault();
    if ((await openWebsite()) !== null) showNotice((l) => `${shellTexts(l).websiteFailed} ${shellTexts(l).websiteAt(WEBSITE_HOST)}`);
  };
  return (
    <nav class="rail" aria-label="Mirl">
      <a
        class="home-link"
        href={WEBSITE_URL}
        target="_blank"
        rel="noopener noreferrer"
        aria-label={t.homeLabel}
        title={WEBSITE_HOST}
        onClick={onHomeLink}
      >
        m
      </a>
      {props.start}
      <button type="button" class="rail-button rail-library" aria-pressed={panel === 'library'} data-family="library" onClick={() => props.togglePanel('library')}>
        {t.library}
      </button>
      <button
        type="button"
        class="rail-button rail-work"
        aria-label={`${t.workLabel}${props.workTitle}`}
        aria-pressed={panel === 'plan'}
        data-family="work"
        onClick={() => props.togglePanel('plan')}
      >
        {t.work}
      </button>
      <button type="button" class="rail-button rail-settings" aria-pressed={panel === 'settings'} data-family="author" onClick={() => props.togglePanel('settings')}>
        {t.workshop}
      </button>
      <button
        type="button"
        class="rail-button rail-session"
        aria-pressed={panel === 'session'}
        data-family="session"
        title={props.words}
        onClick={() => props.togglePanel('session')}
      >
        {t.progress}
      </button>
    </nav>
  );
}
