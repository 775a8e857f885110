import type { Language } from '../../base';

/** Texts of the copy panels, in both languages under the same keys. */
export interface CopyTexts {
  readonly keepTitle: string;
  readonly keepIntro: string;
  readonly prepare: string;
  readonly preparingWork: string;
  readonly cancel: string;
  readonly codeLabel: string;
  readonly codeWarning: string;
  readonly copyCode: string;
  readonly codeCopied: string;
  readonly codeStored: string;
  readonly save: string;
  readonly openTitle: string;
  readonly fileLabel: string;
  readonly check: string;
  readonly checking: string;
  readonly checkingAll: string;
  readonly versionsKept: string;
  readonly versionKept: string;
  readonly addNote: string;
  readonly add: string;
  readonly libraryCopy: string;
  readonly setAside: string;
  readonly separator: string;
  readonly workshopNote: string;
  readonly addWorks: string;
  readonly addingWorks: string;
  readonly openingInLibrary: string;
  readonly cancelling: string;
  readonly addStopped: string;
  readonly alreadyThere: string;
  readonly workAdded: string;
  readonly worksAdded: string;
  readonly workshopIntro: string;
  readonly work: string;
  readonly works: string;
  readonly preparingWorkshop: string;
  readonly notTransferred: string;
  readonly workshopFailed: string;
  readonly copyFailed: string;
  readonly restoreFailed: string;
  readonly ifNeeded: string;
  readonly readerButton: string;
  readonly genesisButton: string;
  readonly openCopyButton: string;
  readonly libraryCopyButton: string;
}

export const COPY_TEXTS: Readonly<Record<Language, CopyTexts>> = {
  fr: {
    keepTitle: 'Garder une copie',
    keepIntro: 'Cet ouvrage, ses fiches et ses versions, protégés par un code. Gardez cette copie sur votre disque ou dans votre dossier cloud.',
    prepare: 'Préparer la copie',
    preparingWork: 'Préparation de la copie…',
    cancel: 'Annuler',
    codeLabel: 'Code de la copie',
    codeWarning: 'Conservez ce code séparément du fichier. Sans lui, personne ne pourra ouvrir votre copie.',
    copyCode: 'Copier le code',
    codeCopied: 'Code copié',
    codeStored: 'J’ai conservé le code séparément',
    save: 'Enregistrer la copie',
    openTitle: 'Ouvrir une copie',
    fileLabel: 'Fichier de la copie',
    check: 'Vérifier la copie',
    checking: 'Vérification de la copie…',
    checkingAll: 'Vérification de tous les ouvrages…',
    versionsKept: 'versions conservées',
    versionKept: 'version conservée',
    addNote:
      'Ajoutez cet ouvrage et ses versions à la bibliothèque. Vos ouvrages actuels restent inchangés. Les connexions aux autres appareils ne sont pas transférées.',
    add: 'Ajouter à la bibliothèque',
    libraryCopy: 'Copie de la bibliothèque',
    setAside: ' · mis de côté',
    separator: ' · ',
    workshopNote:
      'Vos ouvrages actuels restent inchangés. En cas d’interruption, reprenez avec le même fichier : les ouvrages déjà ajoutés ne seront pas dupliqués. Vos connexions et invitations ne sont pas transférées.',
    addWorks: 'Ajouter les ouvrages à la bibliothèque',
    addingWorks: 'Ajout des ouvrages…',
    openingInLibrary: 'Ouverture dans la bibliothèque…',
    cancelling: 'Annulation…',
    addStopped: 'Ajout interrompu. Les ouvrages déjà ajoutés restent disponibles. Rouvrez la même copie pour continuer sans doublons.',
    alreadyThere: 'Ces ouvrages sont déjà dans votre bibliothèque.',
    workAdded: 'ouvrage ajouté à la bibliothèque',
    worksAdded: 'ouvrages ajoutés à la bibliothèque',
    workshopIntro:
      'Une copie datée de tous vos ouvrages, y compris ceux mis de côté, avec leurs versions et leurs fiches. Elle ne se met pas à jour automatiquement.',
    work: 'ouvrage',
    works: 'ouvrages',
    preparingWorkshop: 'Préparation de la copie…',
    notTransferred: 'Vos connexions, votre accès à la synchronisation et vos invitations ne sont pas transférés.',
    workshopFailed: 'L’opération n’a pas pu se terminer. Vérifiez le fichier et le code, puis réessayez avec cette même copie.',
    copyFailed: 'La copie n’a pas pu être préparée ou ouverte. Vérifiez le fichier, le code et l’enregistrement. Vos ouvrages restent disponibles.',
    restoreFailed: 'L’ajout a été interrompu. Vos ouvrages actuels restent inchangés. Réessayez avec cette même copie pour reprendre sans doublons.',
    ifNeeded: 'En cas de besoin',
    readerButton: 'Lecteur de secours…',
    genesisButton: 'Signature du manuscrit',
    openCopyButton: 'Ouvrir une copie…',
    libraryCopyButton: 'Copie de la bibliothèque…',
  },
  en: {
    keepTitle: 'Keep a copy',
    keepIntro: 'This work, its cards and versions, protected by a code. Keep this copy on your disk or in your cloud folder.',
    prepare: 'Prepare copy',
    preparingWork: 'Preparing your copy…',
    cancel: 'Cancel',
    codeLabel: 'Copy code',
    codeWarning: 'Keep this code separately from the file. Without it, nobody can open your copy.',
    copyCode: 'Copy code',
    codeCopied: 'Code copied',
    codeStored: 'I have stored the code separately',
    save: 'Save copy',
    openTitle: 'Open a copy',
    fileLabel: 'Copy file',
    check: 'Check copy',
    checking: 'Checking the copy…',
    checkingAll: 'Checking all works…',
    versionsKept: 'versions kept',
    versionKept: 'version kept',
    addNote: 'Add this work and its versions to the library. Your current works stay unchanged. Connections to other devices are not transferred.',
    add: 'Add to library',
    libraryCopy: 'Library copy',
    setAside: ' · set aside',
    separator: ' · ',
    workshopNote:
      'Your current works stay unchanged. If interrupted, retry with the same file: works already added will not be duplicated. Your connections and invitations are not transferred.',
    addWorks: 'Add works to the library',
    addingWorks: 'Adding the works…',
    openingInLibrary: 'Opening in the library…',
    cancelling: 'Cancelling…',
    addStopped: 'Adding works stopped. Works already added remain available. Reopen the same copy to continue without duplicates.',
    alreadyThere: 'These works are already in your library.',
    workAdded: 'work added to the library',
    worksAdded: 'works added to the library',
    workshopIntro: 'A dated copy of all your works, including those set aside, with their versions and reference cards. It does not update automatically.',
    work: 'work',
    works: 'works',
    preparingWorkshop: 'Preparing the copy…',
    notTransferred: 'Your connections, synchronisation access and invitations are not transferred.',
    workshopFailed: 'The operation could not finish. Check the file and code, then retry with this same copy.',
    copyFailed: 'The copy could not be prepared or opened. Check the file, code and saving. Your works remain available.',
    restoreFailed: 'Adding the copy was interrupted. Your current works stay unchanged. Retry with this same copy to continue without duplicates.',
    ifNeeded: 'If needed',
    readerButton: 'Recovery reader…',
    genesisButton: 'Manuscript signature',
    openCopyButton: 'Open a copy…',
    libraryCopyButton: 'Library copy…',
  },
};
