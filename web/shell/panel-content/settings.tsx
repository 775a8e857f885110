/** The author's panels: settings, privacy and what the application is. */
import type { PanelTable } from '../contract';
import { AboutPanel } from '../offline/about-panel';
import { PrivacyPanel, SettingsPanel } from '../settings-panel';

/** The content of the author's panels. */
export const SETTINGS_PANELS: PanelTable = {
  settings: (ctx) => <SettingsPanel prefs={ctx.prefs} onChange={ctx.setPrefs} openPrivacy={() => ctx.openPanel('privacy')} />,
  privacy: (ctx) => <PrivacyPanel language={ctx.prefs.language} />,
  about: (ctx) => <AboutPanel runtime={ctx.runtime} library={ctx.library} language={ctx.prefs.language} showNotice={ctx.showNotice} />,
};
