/** The panels of the workspace: titles, rail families, back targets, tab groups. */
import type { Language } from '../base';

/** Which rail button a panel belongs to. */
export type MenuFamily = 'work' | 'library' | 'author' | 'session';

/** Every panel id. */
export type PanelId =
  | 'plan' | 'timeline' | 'references' | 'collaboration' | 'search' | 'trash' | 'archive' | 'export' | 'import'
  | 'details' | 'reader' | 'genesis' | 'sync' | 'separate' | 'review' | 'sceneContributions' | 'workContributions'
  | 'library' | 'join' | 'recover' | 'workshop' | 'settings' | 'assistance' | 'about' | 'privacy' | 'session';

interface PanelInfo {
  fr: string;
  en: string;
  family: MenuFamily;
  back: PanelId | null;
}

const P = (fr: string, en: string, family: MenuFamily, back: PanelId | null): PanelInfo => ({ fr, en, family, back });

/** The panel table. */
export const PANELS: Readonly<Record<PanelId, PanelInfo>> = {
  plan: P('Plan', 'Outline', 'work', 'library'),
  timeline: P('Historique', 'History', 'work', 'plan'),
  references: P('Fiches', 'Reference cards', 'work', 'plan'),
  collaboration: P('Coauteurs', 'Coauthors', 'work', 'plan'),
  search: P('Recherche', 'Search', 'work', 'plan'),
  trash: P('Corbeille', 'Trash', 'work', 'plan'),
  archive: P('Garder une copie', 'Keep a copy', 'work', 'plan'),
  export: P('Exporter le texte', 'Export text', 'work', 'plan'),
  import: P('Ajouter un texte', 'Add text', 'work', 'plan'),
  details: P('Détails de l’ouvrage', 'Work details', 'work', 'plan'),
  reader: P('Lecteur de secours', 'Recovery reader', 'work', 'archive'),
  genesis: P('Signature du manuscrit', 'Manuscript signature', 'work', 'archive'),
  sync: P('Synchronisation', 'Sync', 'work', 'collaboration'),
  separate: P('Continuer séparément', 'Continue separately', 'work', 'collaboration'),
  review: P('Relecture', 'Review', 'work', 'collaboration'),
  sceneContributions: P('Apports de la scène', 'Scene contributions', 'work', 'collaboration'),
  workContributions: P('Apports de l’ouvrage', 'Work contributions', 'work', 'plan'),
  library: P('Bibliothèque', 'Library', 'library', null),
  join: P('Rejoindre un ouvrage', 'Join a work', 'library', 'library'),
  recover: P('Ouvrir une copie', 'Open a copy', 'library', 'library'),
  workshop: P('Copie de la bibliothèque', 'Library copy', 'library', 'library'),
  settings: P('Atelier', 'Workshop', 'author', 'library'),
  assistance: P('Assistant', 'Assistant', 'author', 'settings'),
  about: P('Mirl', 'Mirl', 'author', 'settings'),
  privacy: P('Confidentialité', 'Privacy', 'author', 'settings'),
  session: P('Repères', 'Progress', 'session', 'library'),
};

/** The work tabs shown in the panel header. */
export const WORK_TABS: readonly PanelId[] = ['plan', 'timeline', 'references', 'collaboration'];
/** The personal tabs shown in the panel header. */
export const PERSONAL_TABS: readonly PanelId[] = ['settings', 'assistance', 'about'];

/** A panel's title in a language. */
export function panelTitle(id: PanelId, language: Language): string {
  return PANELS[id][language];
}

/** The label of a tab: the panel title, except the personal "Espace" tab. */
export function tabLabel(id: PanelId, language: Language): string {
  if (id === 'settings') return language === 'fr' ? 'Espace' : 'Space';
  return panelTitle(id, language);
}

/** Where a panel header's back button leads (plan, settings and session lead to the library). */
export function backTarget(id: PanelId): PanelId | null {
  return PANELS[id].back;
}
