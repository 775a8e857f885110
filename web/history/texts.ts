/** The history panel's texts, in both languages under the same keys. */
import type { VersionKind } from '../storage';

const fr = {
  intro: 'Retrouvez les versions de votre ouvrage. Les consulter ne change pas votre texte.',
  keep: 'Garder ce moment',
  keeping: 'Conservation de ce moment…',
  kept: 'Moment conservé sur cet appareil.',
  versionFailed: 'Impossible de conserver ou consulter une version. Le texte actuel reste disponible.',
  empty: 'Aucun moment conservé pour cet ouvrage. Gardez le moment actuel pour le retrouver ici.',
  savedMoments: 'Moments conservés',
  newer: 'Plus récents',
  older: 'Plus anciens',
  kindNames: {
    opening: 'Première version',
    automatic: 'Version automatique',
    manual: 'Version conservée',
    'before-restore': 'Avant restauration',
    'before-import': 'Avant import',
  } satisfies Record<VersionKind, string>,
  reading: 'Lecture du moment…',
  cancel: 'Annuler',
  confirm: 'Valider',
  readingNote: 'Cette lecture ne change pas la scène ouverte dans l’atelier.',
  scenePicker: 'Lire une scène de ce moment',
  inTrash: 'À la corbeille à ce moment',
  notThen: 'Cette scène n’existait pas à ce moment.',
  emptyScene: 'Scène vide',
  previousPage: 'Page précédente',
  nextPage: 'Page suivante',
  restoreScene: 'Restaurer cette scène',
  notActive:
    'Cette scène n’est pas active aujourd’hui. Son texte reste lisible ; restaurez le plan ou l’ouvrage pour la retrouver.',
  outline: 'Plan de ce moment',
  restoreOutline: 'Restaurer ce plan',
  sceneCount: { one: 'scène, corbeille comprise', other: 'scènes, corbeille comprise' },
  characterCount: { one: 'caractère dans ce moment', other: 'caractères dans ce moment' },
  cardCount: { one: 'Fiche', other: 'Fiches' },
  restoreWork: 'Restaurer tout l’ouvrage',
  confirmScene: 'Le texte récent sera conservé dans l’historique. Les autres scènes ne changent pas.',
  confirmOutline:
    'Le plan récent sera conservé dans l’historique. Titres, ordre et corbeille retrouveront ce moment. Les textes actuels restent intacts ; les scènes plus récentes passent à la corbeille.',
  confirmWork:
    'L’ouvrage et ses fiches retrouveront ce moment. La version actuelle restera dans l’historique ; les scènes et fiches plus récentes seront archivées, sans perdre leur texte. Les apports seront conservés. Ce changement sera aussi partagé avec vos appareils et coauteurs liés à l’ouvrage.',
  changed: 'L’ouvrage a changé. Sélectionnez de nouveau ce moment avant de restaurer.',
  restoring: 'Enregistrement de la restauration…',
  restored: 'Le texte restauré est enregistré. La version précédente reste dans l’historique.',
  restoreFailed:
    'Restauration non confirmée. L’ouvrage a pu changer ou ne pas être enregistré : vérifiez-le, puis réessayez.',
  opinions: 'Avis sur cette version',
  opinionsNote: 'Ces avis portent sur tout le manuscrit actif de ce moment, pas seulement cette scène.',
  contributions: 'Apports',
  aboutDates: 'À propos des dates',
  datesKept: 'Les versions restent disponibles sur cet appareil et dans les copies que vous conservez.',
  datesDevice: 'Les dates viennent de cet appareil ; elles ne sont pas certifiées.',
};

const en: typeof fr = {
  intro: 'Find the versions of your work. Reading them does not change your text.',
  keep: 'Keep this moment',
  keeping: 'Keeping this moment…',
  kept: 'Moment saved on this device.',
  versionFailed: 'Unable to keep or read a version. Current text remains available.',
  empty: 'No saved moments for this work. Keep the current moment to find it here.',
  savedMoments: 'Saved moments',
  newer: 'Newer moments',
  older: 'Older moments',
  kindNames: {
    opening: 'First version',
    automatic: 'Automatic version',
    manual: 'Kept version',
    'before-restore': 'Before restoration',
    'before-import': 'Before import',
  },
  reading: 'Reading this moment…',
  cancel: 'Cancel',
  confirm: 'Confirm',
  readingNote: 'Reading here does not change the scene open in the writing area.',
  scenePicker: 'Read a scene from this moment',
  inTrash: 'In the trash at this moment',
  notThen: 'This scene did not exist at that time.',
  emptyScene: 'Empty scene',
  previousPage: 'Previous page',
  nextPage: 'Next page',
  restoreScene: 'Restore this scene',
  notActive:
    'This scene is not active today. Its text is still readable; restore the outline or the work to bring it back.',
  outline: 'Outline at this moment',
  restoreOutline: 'Restore this outline',
  sceneCount: { one: 'scene, including trash', other: 'scenes, including trash' },
  characterCount: { one: 'character at this moment', other: 'characters at this moment' },
  cardCount: { one: 'Reference card', other: 'Reference cards' },
  restoreWork: 'Restore the entire work',
  confirmScene: 'Recent text will be kept in the history. Other scenes will not change.',
  confirmOutline:
    'The recent outline will be kept in the history. Titles, order and trash return to this moment. Current texts stay intact; newer scenes go to the trash.',
  confirmWork:
    'The work and its reference cards return to this moment. The current version stays in the history; newer scenes and cards are archived without losing their text. Contributions are kept. This change is also shared with your devices and coauthors linked to the work.',
  changed: 'The work has changed. Select this moment again before restoring.',
  restoring: 'Saving the restoration…',
  restored: 'The restored text is saved. The previous version remains in history.',
  restoreFailed: 'Restoration not confirmed. The work may have changed or failed to save: check it, then retry.',
  opinions: 'Opinions on this version',
  opinionsNote: 'These opinions cover the whole active manuscript at this moment, not only this scene.',
  contributions: 'Contributions',
  aboutDates: 'About these dates',
  datesKept: 'Versions remain available on this device and in the copies you keep.',
  datesDevice: 'Dates come from this device; they are not certified.',
};

/** The history panel's texts by interface language. */
export const HISTORY_TEXTS = { fr, en } as const;

/** The texts of one language. */
export type HistoryTexts = typeof fr;
