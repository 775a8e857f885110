import type { Language } from '../../base';

/** Texts of the signed-record panels, in both languages under the same keys. */
export interface RecordsTexts {
  // The manuscript signature.
  readonly genesisIntro: string;
  readonly genesisPrepare: string;
  readonly genesisPreparing: string;
  readonly genesisFailed: string;
  readonly genesisPreview: string;
  readonly manuscriptHash: string;
  readonly historyFingerprint: string;
  readonly keyFingerprint: string;
  readonly keepFingerprint: string;
  readonly genesisChanged: string;
  readonly disclosed: string;
  readonly saveSignature: string;
  readonly downloadManuscript: string;
  readonly saveFailed: string;
  // The recovery reader.
  readonly readerIntro: string;
  readonly keepReader: string;
  readonly preparing: string;
  readonly cancel: string;
  readonly readerSaved: string;
  readonly readerFailed: string;
  // Contributions.
  readonly shareTitle: string;
  readonly shareIntro: string;
  readonly localOnly: string;
  readonly linkedNote: string;
  readonly annotate: string;
  readonly selectPassage: string;
  readonly name: string;
  readonly kind: string;
  readonly kinds: Readonly<Record<'contribution' | 'comment' | 'ready' | 'changes-needed', string>>;
  readonly message: string;
  readonly share: string;
  readonly savingContribution: string;
  readonly contributionSaved: string;
  readonly contributionFailed: string;
  readonly passageChanged: string;
  readonly contributions: string;
  readonly selectedMoment: string;
  readonly checking: string;
  readonly contributionsUnavailable: string;
  readonly retry: string;
  readonly momentUnavailable: string;
  readonly leftOut: string;
  readonly noContributions: string;
  readonly previousPage: string;
  readonly nextPage: string;
  readonly you: string;
  readonly signature: string;
  readonly passageUnchanged: string;
  readonly passageChanged2: string;
  readonly passageUnavailable: string;
  readonly returnToPassage: string;
  readonly signatureVerified: string;
  readonly sceneUnchanged: string;
  readonly sceneChanged: string;
  readonly aboutSignatures: string;
  readonly aboutSignaturesText: string;
  // Work contributions.
  readonly scenesWithContributions: string;
  readonly chooseSceneIntro: string;
  readonly chooseScene: string;
  readonly trash: string;
  readonly readScene: string;
  // Review.
  readonly reviewIntro: string;
  readonly reviewMessage: string;
  readonly ready: string;
  readonly needsReview: string;
  readonly nameFirst: string;
  readonly savingOpinion: string;
  readonly opinionSaved: string;
  readonly opinionFailed: string;
  readonly opinionsUnavailable: string;
  readonly participants: string;
  readonly noOpinions: string;
  readonly unnamed: string;
  readonly statuses: Readonly<Record<'approve' | 'changes-needed' | 'diverged' | 'outdated' | 'incomplete', string>>;
  readonly approval: string;
  readonly changesRequested: string;
  readonly onThisCopy: string;
  readonly onAnotherCopy: string;
  readonly previousOpinions: string;
  readonly localDates: string;
  readonly aboutOpinions: string;
  readonly aboutOpinionsText: string;
  // Collaboration panel.
}

export const RECORDS_TEXTS: Readonly<Record<Language, RecordsTexts>> = {
  fr: {
    genesisIntro: 'Une signature pour vérifier ce manuscrit. Elle ne certifie ni sa date, ni son auteur, ni sa genèse. Rien n’est envoyé.',
    genesisPrepare: 'Préparer la signature',
    genesisPreparing: 'Préparation de la signature…',
    genesisFailed: 'La signature n’a pas pu être préparée. Vérifiez l’enregistrement et réessayez.',
    genesisPreview:
      'Le fichier contient les empreintes du manuscrit et de son historique, une clé publique et une signature. Aucun texte, titre, date ou relevé d’activité.',
    manuscriptHash: 'Empreinte du manuscrit',
    historyFingerprint: 'Empreinte de l’historique',
    keyFingerprint: 'Empreinte de la clé signataire',
    keepFingerprint: 'Conservez cette empreinte par un canal de confiance. Une signature valide ne suffit pas à identifier une personne.',
    genesisChanged: 'L’ouvrage a changé. Préparez une nouvelle signature avant de télécharger.',
    disclosed: 'J’ai vérifié ce qui sera divulgué.',
    saveSignature: 'Enregistrer la signature',
    downloadManuscript: 'Télécharger le manuscrit correspondant',
    saveFailed: 'Le fichier n’a pas pu être enregistré. Réessayez.',
    readerIntro: 'Facultatif : pour lire votre copie et ses versions si Mirl n’est plus disponible. Conservez ce lecteur avec la copie, et son code séparément.',
    keepReader: 'Conserver le lecteur',
    preparing: 'Préparation…',
    cancel: 'Annuler',
    readerSaved: 'Lecteur téléchargé. Si vous en avez besoin, ouvrez-le dans un navigateur, choisissez votre copie et saisissez son code.',
    readerFailed: 'Lecteur non téléchargé. Vérifiez votre connexion ou actualisez Mirl, puis réessayez. Votre ouvrage est inchangé.',
    shareTitle: 'Partager un apport',
    shareIntro: 'Partagez un apport ou un commentaire sur cette scène.',
    localOnly: 'Vos apports et avis restent sur cet appareil. Activez la synchronisation pour les partager.',
    linkedNote: 'Vos apports et avis sont enregistrés sur cet appareil. Les appareils liés les retrouvent lorsqu’ils se synchronisent.',
    annotate: 'Annoter la sélection',
    selectPassage: 'Sélectionnez un passage de 2 000 caractères au maximum dans le manuscrit.',
    name: 'Nom ou pseudonyme',
    kind: 'Nature de l’apport',
    kinds: { contribution: 'Apport', comment: 'Commentaire', ready: 'Prêt à relire', 'changes-needed': 'À reprendre' },
    message: 'Message',
    share: 'Partager mon apport',
    savingContribution: 'Enregistrement de votre apport…',
    contributionSaved: 'Votre apport est enregistré.',
    contributionFailed:
      'Votre apport n’a pas pu être confirmé. Vérifiez l’enregistrement du texte, puis réessayez sans le modifier pendant l’opération.',
    passageChanged: 'Le passage a changé. Sélectionnez-le de nouveau avant de partager.',
    contributions: 'Apports',
    selectedMoment: 'État du moment choisi',
    checking: 'Vérification…',
    contributionsUnavailable: 'Apports indisponibles. Réessayez.',
    retry: 'Réessayer',
    momentUnavailable: 'Apports indisponibles pour ce moment.',
    leftOut: 'Certains apports ou avis n’ont pas pu être vérifiés. Ils ne sont pas présentés comme fiables.',
    noContributions: 'Aucun apport vérifié.',
    previousPage: 'Page précédente',
    nextPage: 'Page suivante',
    you: ' · vous',
    signature: 'Signature',
    passageUnchanged: 'Passage inchangé',
    passageChanged2: 'Passage modifié depuis',
    passageUnavailable: 'Passage indisponible — extrait conservé',
    returnToPassage: 'Revenir au passage',
    signatureVerified: 'Signature vérifiée',
    sceneUnchanged: 'Scène inchangée',
    sceneChanged: 'Scène modifiée depuis',
    aboutSignatures: 'À propos des signatures',
    aboutSignaturesText:
      'Aucune frappe n’est suivie. La signature permet de vérifier un apport, pas l’identité de son auteur. Les dates viennent des appareils et ne sont pas certifiées.',
    scenesWithContributions: 'Scènes avec des apports',
    chooseSceneIntro: 'Choisissez une scène pour consulter ses apports. « Lire cette scène » ouvre son texte dans l’atelier.',
    chooseScene: 'Choisir une scène',
    trash: 'Corbeille',
    readScene: 'Lire cette scène',
    reviewIntro: 'Cette version de l’ouvrage est-elle prête ou à revoir ? Votre avis ne publie pas le texte.',
    reviewMessage: 'Message sur cette version de l’ouvrage',
    ready: 'Prêt',
    needsReview: 'À revoir',
    nameFirst: 'Indiquez votre nom ou pseudonyme ci-dessus pour donner votre avis.',
    savingOpinion: 'Enregistrement de votre avis…',
    opinionSaved: 'Votre avis est enregistré. Aucun texte n’a été publié.',
    opinionFailed:
      'Votre avis n’a pas pu être confirmé. Vérifiez que le texte et les avis précédents sont disponibles, puis réessayez. Une relecture peut contenir jusqu’à 250 avis.',
    opinionsUnavailable: 'Avis indisponibles.',
    participants: 'Avis des participants à cette relecture.',
    noOpinions: 'Aucun avis pour le moment.',
    unnamed: 'Participant sans nom',
    statuses: {
      approve: 'Prêt sur cette version',
      'changes-needed': 'À revoir',
      diverged: 'Plusieurs avis à clarifier',
      outdated: 'Avis sur une autre version',
      incomplete: 'Historique incomplet — aucun accord confirmé',
    },
    approval: 'Accord',
    changesRequested: 'Changements demandés',
    onThisCopy: 'Sur la copie consultée',
    onAnotherCopy: 'Sur une autre copie du manuscrit',
    previousOpinions: 'Avis précédents',
    localDates: 'Les dates sont locales ; elles ne décident pas de l’avis actuel.',
    aboutOpinions: 'À propos des avis',
    aboutOpinionsText:
      'Ces avis ne constituent ni un vote de tous les coauteurs, ni une autorisation légale. Aucun texte n’est publié. Un nouvel avis remplace seulement vos avis connus ; les dates locales ne décident pas de leur priorité.',
  },
  en: {
    genesisIntro: 'A signature to verify this manuscript. It certifies neither its date, author nor genesis. Nothing is sent.',
    genesisPrepare: 'Prepare signature',
    genesisPreparing: 'Preparing the signature…',
    genesisFailed: 'The signature could not be prepared. Check saving and try again.',
    genesisPreview: 'The file contains fingerprints of the manuscript and its history, a public key and a signature. No text, title, date or activity record.',
    manuscriptHash: 'Manuscript hash',
    historyFingerprint: 'History fingerprint',
    keyFingerprint: 'Signing key fingerprint',
    keepFingerprint: 'Keep this fingerprint through a trusted channel. A valid signature alone does not identify a person.',
    genesisChanged: 'The work has changed. Prepare a new signature before downloading.',
    disclosed: 'I have checked what will be disclosed.',
    saveSignature: 'Save signature',
    downloadManuscript: 'Download matching manuscript',
    saveFailed: 'The file could not be saved. Try again.',
    readerIntro: 'Optional: read your copy and its versions if Mirl is no longer available. Keep this reader with the copy, and its code separately.',
    keepReader: 'Keep the reader',
    preparing: 'Preparing…',
    cancel: 'Cancel',
    readerSaved: 'Reader downloaded. If needed, open it in a browser, choose your copy and enter its code.',
    readerFailed: 'Reader not downloaded. Check your connection or refresh Mirl, then try again. Your work is unchanged.',
    shareTitle: 'Share a contribution',
    shareIntro: 'Share a contribution or comment on this scene.',
    localOnly: 'Your contributions and opinions stay on this device. Enable sync to share them.',
    linkedNote: 'Your contributions and opinions are recorded on this device. Linked devices receive them when they synchronize.',
    annotate: 'Annotate selection',
    selectPassage: 'Select a passage of up to 2,000 characters in the manuscript.',
    name: 'Name or pseudonym',
    kind: 'Contribution type',
    kinds: { contribution: 'Contribution', comment: 'Comment', ready: 'Ready to review', 'changes-needed': 'Changes needed' },
    message: 'Message',
    share: 'Share my contribution',
    savingContribution: 'Saving your contribution…',
    contributionSaved: 'Your contribution is saved.',
    contributionFailed: 'Your contribution could not be confirmed. Check that the text is saved, then retry without editing it during the operation.',
    passageChanged: 'The passage changed. Select it again before sharing.',
    contributions: 'Contributions',
    selectedMoment: 'State at the selected moment',
    checking: 'Checking…',
    contributionsUnavailable: 'Contributions unavailable. Retry.',
    retry: 'Retry',
    momentUnavailable: 'Contributions unavailable for this moment.',
    leftOut: 'Some contributions or opinions could not be verified. They are not presented as reliable.',
    noContributions: 'No verified contributions.',
    previousPage: 'Previous page',
    nextPage: 'Next page',
    you: ' · you',
    signature: 'Signature',
    passageUnchanged: 'Passage unchanged',
    passageChanged2: 'Passage changed since',
    passageUnavailable: 'Passage unavailable — original excerpt kept',
    returnToPassage: 'Return to passage',
    signatureVerified: 'Signature verified',
    sceneUnchanged: 'Scene unchanged',
    sceneChanged: 'Scene changed since',
    aboutSignatures: 'About signatures',
    aboutSignaturesText:
      'No keystroke tracking. A signature lets you verify a contribution, not its author’s identity. Dates come from the devices and are not certified.',
    scenesWithContributions: 'Scenes with contributions',
    chooseSceneIntro: 'Choose a scene to view its contributions. “Read this scene” opens its text in the writing area.',
    chooseScene: 'Choose a scene',
    trash: 'Trash',
    readScene: 'Read this scene',
    reviewIntro: 'Is this version of the work ready or does it need review? Your opinion does not publish the text.',
    reviewMessage: 'Message about this version of the work',
    ready: 'Ready',
    needsReview: 'Needs review',
    nameFirst: 'Enter your name or pen name above to give your opinion.',
    savingOpinion: 'Saving your opinion…',
    opinionSaved: 'Your opinion is saved. No text has been published.',
    opinionFailed:
      'Your opinion could not be confirmed. Check that the text and earlier opinions are available, then retry. A review can contain up to 250 opinions.',
    opinionsUnavailable: 'Opinions unavailable.',
    participants: 'Opinions from participants in this review.',
    noOpinions: 'No opinions yet.',
    unnamed: 'Unnamed participant',
    statuses: {
      approve: 'Ready on this version',
      'changes-needed': 'Needs review',
      diverged: 'Several opinions to clarify',
      outdated: 'Opinion on another version',
      incomplete: 'Incomplete history — no confirmed approval',
    },
    approval: 'Approval',
    changesRequested: 'Changes requested',
    onThisCopy: 'On the manuscript being viewed',
    onAnotherCopy: 'On another manuscript revision',
    previousOpinions: 'Previous opinions',
    localDates: 'Dates are local; they do not determine the current opinion.',
    aboutOpinions: 'About these opinions',
    aboutOpinionsText:
      'These opinions are neither a vote by all coauthors nor legal authorization. No text is published. A new opinion supersedes only your known opinions; local dates do not decide priority.',
  },
};

/** The texts of a language. */
export function recordsTexts(language: Language): RecordsTexts {
  return RECORDS_TEXTS[language];
}
