// Manuscripts the import end-to-end tests give to independent writers or read directly.
import { crc32 } from 'node:zlib';

/** A manuscript for Word: title from the metadata, chapters as level-1 and scenes as level-2 headings. */
export const IMPORT_MANUSCRIPT = `---
title: Le Livre d’Élodie
---

# Chapitre premier

## L’arrivée

« Bonjour », dit-elle en posant sa valise 😀.

Le soleil d’août brûlait la place ; personne ne répondit.

## La nuit

Une fenêtre s’alluma, puis deux.

# Chapitre deux — Retour

## Matin

Dernier paragraphe, avec des accents : éàüçœ.
`;

/** A Word manuscript holding one table, which the import must refuse. */
export const IMPORT_TABLE = 'Avant.\n\n| Nom | Âge |\n|-----|-----|\n| Léa | 12 |\n\nAprès.\n';

/** A Markdown manuscript in our heading layout, for a new work. */
export const IMPORT_NEW_WORK = `# Carnet de route

## Départ

### Le quai

Le train partit à l’aube.

Personne ne se retourna.

## Le col

### La neige

Le col était fermé depuis trois jours.
`;

/** A ZIP archive of stored entries, for Word files whose bytes a test writes itself. */
export function storedZip(entries) {
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const [name, text] of Object.entries(entries)) {
    const nameBytes = Buffer.from(name);
    const data = Buffer.from(text);
    const crc = crc32(data);
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0);
    local.writeUInt16LE(20, 4);
    local.writeUInt16LE(0x0800, 6);
    local.writeUInt32LE(crc, 14);
    local.writeUInt32LE(data.length, 18);
    local.writeUInt32LE(data.length, 22);
    local.writeUInt16LE(nameBytes.length, 26);
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0);
    central.writeUInt16LE(20, 4);
    central.writeUInt16LE(20, 6);
    central.writeUInt16LE(0x0800, 8);
    central.writeUInt32LE(crc, 16);
    central.writeUInt32LE(data.length, 20);
    central.writeUInt32LE(data.length, 24);
    central.writeUInt16LE(nameBytes.length, 28);
    central.writeUInt32LE(offset, 42);
    locals.push(local, nameBytes, data);
    centrals.push(central, nameBytes);
    offset += 30 + nameBytes.length + data.length;
  }
  const directory = Buffer.concat(centrals);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(Object.keys(entries).length, 8);
  end.writeUInt16LE(Object.keys(entries).length, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return new Uint8Array(Buffer.concat([...locals, directory, end]));
}

/** A Word file whose archive is sound and whose document XML is cut short. */
export const DAMAGED_WORD = storedZip({
  'word/document.xml':
    '<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body><w:p><w:r><w:t>coupé',
});
