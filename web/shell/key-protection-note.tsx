/** The privacy panel's sentence on what protects the works on this device. */
import type { Language } from '../base';
import { keyProtection, type KeyProtection } from '../host';

const TEXTS: Readonly<Record<Language, Readonly<Record<KeyProtection, string>>>> = {
  fr: {
    keyring: 'Sur cet appareil, la clé qui protège vos ouvrages est gardée dans le trousseau de votre session.',
    file: 'Aucun trousseau n’est disponible dans cette session : la clé qui protège vos ouvrages est gardée dans un fichier que vous seul pouvez lire. Qui obtient une copie de ce fichier et de vos données peut lire vos ouvrages.',
    unavailable: 'Le trousseau de votre session n’a pas donné la clé qui protège vos ouvrages : ils ne peuvent pas être ouverts tant qu’il reste verrouillé.',
    browser: 'Dans ce navigateur, vos ouvrages sont chiffrés avec une clé que le navigateur garde dans les données de ce site, sous sa propre protection.',
  },
  en: {
    keyring: 'On this device, the key that protects your works is kept in your session’s keyring.',
    file: 'No keyring is available in this session: the key that protects your works is kept in a file only you can read. Anyone who gets a copy of that file and of your data can read your works.',
    unavailable: 'Your session’s keyring did not give the key that protects your works: they cannot be opened while it stays locked.',
    browser: 'In this browser, your works are encrypted with a key the browser keeps in this site’s data, under its own protection.',
  },
};

/** The sentence for `protection` (by default, the one in force in this page). */
export function keyProtectionText(language: Language, protection: KeyProtection = keyProtection()): string {
  return TEXTS[language][protection];
}

/** Which protection holds the key of the works, said plainly. */
export function KeyProtectionNote({ language }: { language: Language }) {
  const protection = keyProtection();
  return (
    <p class="key-protection" data-protection={protection}>
      {keyProtectionText(language, protection)}
    </p>
  );
}
