/** The texts of the collaboration, sync, join and separation panels, in both languages under the same keys. */
import type { Language } from '../base';

const fr = {
  collaboration: {
    invite: 'Inviter un coauteur',
    inviteNote: 'L’invitation donne accès à tout l’ouvrage, en lecture et en modification.',
    contributions: 'Apports…',
    review: 'Relecture…',
    separate: 'Continuer séparément…',
  },
  invite: {
    intro: 'Invitez un appareil ou une personne de confiance. Le code donne accès à tout l’ouvrage, en lecture et en modification.',
    heading: 'Inviter un appareil ou un coauteur',
    create: 'Créer une invitation',
    codeLabel: 'Code confidentiel',
    copy: 'Copier le code',
    copied: 'Code copié',
    warning: 'Ce code donne accès à la lecture et à la modification de cet ouvrage. Transmettez-le uniquement à une personne de confiance.',
    qrLabel: 'QR d’invitation confidentiel',
    preparing: 'Préparation de la connexion…',
  },
  connection: {
    heading: 'Cette connexion',
    newGroup: 'Créer un nouveau groupe',
    newGroupWarning: 'Nouveau code pour vos prochains échanges. Les anciens groupes et copies subsistent. Réinvitez les appareils choisis.',
    confirmNewGroup: 'Confirmer le nouveau groupe',
    disconnectWarning: 'Votre texte reste sur cet appareil. Les autres appareils qui possèdent le code gardent leur accès.',
    disconnect: 'Déconnecter cet appareil',
    cancel: 'Annuler',
  },
  join: {
    intro:
      'Collez le code reçu ou choisissez une image QR. Vous rejoindrez l’ouvrage partagé, en lecture et en modification, sans remplacer vos autres ouvrages.',
    heading: 'Vous avez reçu une invitation',
    note: 'Pour la première connexion, gardez cet ouvrage ouvert sur l’autre appareil.',
    qrFold: 'Lire une image QR',
    qrField: 'Image QR',
    qrNote: 'Le QR remplit le code. Vérifiez-le, puis confirmez pour rejoindre.',
    qrUnavailable: 'Lecture QR indisponible dans ce navigateur : utilisez le code.',
    qrRefused: 'Choisissez une image contenant une seule invitation Mirl valide.',
    codeLabel: 'Code reçu',
    submit: 'Rejoindre l’ouvrage',
    searching: 'Recherche d’un appareil contenant cet ouvrage…',
  },
  separate: {
    button: 'Continuer séparément…',
    note: 'Créez un ouvrage indépendant avec le texte actuel, le plan et les fiches, sans les versions ni les avis précédents. L’original et son historique restent inchangés. La nouvelle copie n’est pas partagée ; vous pourrez y inviter d’autres personnes.',
    titleLabel: 'Titre de l’ouvrage',
    submit: 'Créer et ouvrir la copie',
    working: 'Création de la copie…',
    cancel: 'Annuler',
    failed: 'La copie n’a pas pu être ouverte. L’original reste disponible. Réessayez.',
  },
  explanation: {
    fold: 'Comment se passent les échanges',
    relay: 'Le texte est chiffré sur vos appareils avant de passer par un relais temporaire. Les appareils liés retrouvent le même texte lorsqu’ils échangent leurs changements.',
    first: 'Pour la première connexion, un appareil contenant l’ouvrage doit être disponible. La synchronisation ne remplace pas une copie conservée ailleurs.',
  },
  failed: 'Connexion non établie. Vérifiez le code et gardez l’ouvrage ouvert sur l’autre appareil. Votre texte reste disponible.',
  presence: {
    heading: 'Direct',
    note: 'Montrez votre nom et votre sélection aux coauteurs connectés. Rien n’est ajouté à l’historique. Les noms sont libres, sans vérification d’identité.',
    nameLabel: 'Nom ou pseudonyme',
    unshared: 'Invitez un appareil ou un coauteur pour partager votre présence.',
    share: 'Partager ma présence',
    stop: 'Arrêter ma présence',
    refused: 'Présence non activée. Choisissez un nom de 48 caractères au maximum.',
    list: 'Présences',
    you: ' · vous',
    connection: 'Connexion',
    alone: 'Aucune autre présence visible pour le moment.',
  },
};

/** The shape every language must give. */
export type PanelTexts = typeof fr;

const en: PanelTexts = {
  collaboration: {
    invite: 'Invite a coauthor',
    inviteNote: 'An invitation allows reading and editing the whole work.',
    contributions: 'Contributions…',
    review: 'Review…',
    separate: 'Continue separately…',
  },
  invite: {
    intro: 'Invite a device or someone you trust. The code gives access to the entire work, for reading and editing.',
    heading: 'Invite a device or coauthor',
    create: 'Create invitation',
    codeLabel: 'Confidential code',
    copy: 'Copy code',
    copied: 'Code copied',
    warning: 'This code grants reading and editing access to this work. Share it only with someone you trust.',
    qrLabel: 'Confidential invitation QR',
    preparing: 'Preparing the connection…',
  },
  connection: {
    heading: 'This connection',
    newGroup: 'Create a new group',
    newGroupWarning: 'Your next exchanges use a new code. Old groups and copies remain. Invite chosen devices again.',
    confirmNewGroup: 'Confirm new group',
    disconnectWarning: 'Your text stays on this device. Other devices holding the code keep their access.',
    disconnect: 'Disconnect this device',
    cancel: 'Cancel',
  },
  join: {
    intro: 'Paste the received code or choose a QR image. You will join the shared work, for reading and editing, without replacing your other works.',
    heading: 'You received an invitation',
    note: 'For the first connection, keep this work open on the other device.',
    qrFold: 'Read a QR image',
    qrField: 'QR image',
    qrNote: 'The QR fills the code. Check it, then confirm to join.',
    qrUnavailable: 'QR reading unavailable in this browser: use the code.',
    qrRefused: 'Choose an image containing one valid Mirl invitation.',
    codeLabel: 'Received code',
    submit: 'Join work',
    searching: 'Looking for a device holding this work…',
  },
  separate: {
    button: 'Continue separately…',
    note: 'Create an independent work with current text, outline and cards, without previous versions or opinions. The original and its history stay unchanged. The new copy is not shared; you can invite other people to it.',
    titleLabel: 'Work title',
    submit: 'Create and open the copy',
    working: 'Creating the copy…',
    cancel: 'Cancel',
    failed: 'The copy could not be opened. The original remains available. Try again.',
  },
  explanation: {
    fold: 'How exchanges work',
    relay: 'Text is encrypted on your devices before passing through a temporary relay. Linked devices reach the same text when they exchange their changes.',
    first: 'For the first connection, a device containing the work must be available. Sync does not replace a copy kept elsewhere.',
  },
  failed: 'Connection not established. Check the code and keep this work open on the other device. Your text remains available.',
  presence: {
    heading: 'Live',
    note: 'Show your name and selection to connected coauthors. Nothing is added to history. Names are freely chosen; identity is not verified.',
    nameLabel: 'Name or pseudonym',
    unshared: 'Invite a device or coauthor to share your presence.',
    share: 'Share my presence',
    stop: 'Stop my presence',
    refused: 'Presence not enabled. Choose a name of up to 48 characters.',
    list: 'Presence',
    you: ' · you',
    connection: 'Connection',
    alone: 'No other presence is visible at the moment.',
  },
};

/** The panel texts of one language. */
export function panelTexts(language: Language): PanelTexts {
  return language === 'en' ? en : fr;
}
