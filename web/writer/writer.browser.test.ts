import * as Y from 'yjs';
import { addScene, initializeWork, readWorkView } from '../model';
import { openJournal, type Journal } from '../storage';
import { deleteCreatedDatabases, freshWorkId } from '../storage/test-helpers';
import { rejection } from '../testing';
import { whenSaved } from './testing';
import type { WriterJournal } from './types';
import { Writer } from './writer';

const writers: Writer[] = [];
afterEach(async () => {
  for (const w of writers.splice(0)) w.close();
  await deleteCreatedDatabases();
});

const init = (doc: Y.Doc) => initializeWork(doc, 'Titre', 'Chapitre I', 'Première scène');

async function open(id: string, journal?: WriterJournal, now?: () => number): Promise<Writer> {
  const writer = await Writer.open(journal ?? (await openJournal(id)), init, { now });
  writers.push(writer);
  return writer;
}

function firstScene(writer: Writer) {
  return writer.work.scenes[0];
}

/** Types into the first scene's text as the editor would (null origin). */
function type(writer: Writer, text: string, at?: number): void {
  const target = firstScene(writer).text;
  target.insert(at ?? target.length, text);
}

/** A journal whose appends fail while `broken` is set. */
function breakable(journal: Journal): WriterJournal & { broken: boolean } {
  const wrapper = {
    broken: false,
    load: journal.load,
    close: journal.close,
    history: journal.history,
    archive: journal.archive,
    append: (update: Uint8Array) => (wrapper.broken ? Promise.reject(new Error('disk full')) : journal.append(update)),
  };
  return wrapper;
}

describe('Writer opening and saving', () => {
  test('a new work gets its first content and one opening version; reopening adds none', async () => {
    const id = freshWorkId();
    const writer = await open(id);
    expect(writer.state).toBe('saved');
    expect(writer.work.title).toBe('Titre');
    expect(writer.versions.map((v) => v.kind)).toEqual(['opening']);
    type(writer, 'Il était une fois');
    await writer.settle();
    writer.close();

    const again = await open(id);
    expect(firstScene(again).text.toString()).toBe('Il était une fois');
    expect(again.versions.map((v) => v.kind)).toEqual(['opening']);
    const journal = await openJournal(id);
    expect((await journal.load(again.versions[0].head)).length).toBe(1);
    journal.close();
  });

  test('edits close together are merged into one journal record and reported saved', async () => {
    const writer = await open(freshWorkId());
    const states: string[] = [];
    writer.subscribe(() => states.push(writer.state));
    const before = writer.writes;
    const revision = writer.changeId;
    type(writer, 'a');
    type(writer, 'b');
    type(writer, 'c');
    expect(writer.state).toBe('pending');
    expect(writer.changeId).toBe(revision + 3);
    await whenSaved(writer);
    expect(writer.writes).toBe(before + 1);
    expect(states.at(-1)).toBe('saved');
    expect(writer.timer).toBeUndefined();
  });

  test('a failing save stays failed without a timer; a later checkpoint retries and succeeds', async () => {
    const id = freshWorkId();
    const journal = breakable(await openJournal(id));
    const writer = await open(id, journal);
    journal.broken = true;
    type(writer, 'perdu ?');
    await writer.flush();
    expect(writer.state).toBe('failed');
    expect((writer.error as Error).message).toBe('disk full');
    type(writer, ' non');
    expect(writer.state).toBe('failed');
    expect(writer.timer).toBeUndefined();
    expect(await rejection(writer.checkpoint('manual'))).toBe('disk full');

    journal.broken = false;
    const version = await writer.checkpoint('manual', 'Gardé');
    expect(writer.state).toBe('saved');
    expect(writer.versions[0]).toEqual(version);
    writer.close();
    const reopened = await open(id);
    expect(firstScene(reopened).text.toString()).toBe('perdu ? non');
  });

  test('an automatic version follows a save once five minutes passed since the last one, and not again at once', async () => {
    let now = Date.now();
    const writer = await open(freshWorkId(), undefined, () => now);
    now += 300_000;
    type(writer, 'x');
    await writer.flush();
    await writer.settle();
    expect(writer.versions.map((v) => v.kind)).toEqual(['automatic', 'opening']);
    type(writer, 'y');
    await writer.settle();
    expect(writer.versions).toHaveLength(2);
  });

  test('word counts follow their text', async () => {
    const writer = await open(freshWorkId());
    const text = firstScene(writer).text;
    type(writer, 'L’aube grise, rue Saint-Jacques');
    expect(writer.words(text)).toBe(4);
    type(writer, ' encore');
    expect(writer.words(text)).toBe(5);
  });

  test('after close every operation is refused', async () => {
    const writer = await open(freshWorkId());
    writer.close();
    expect(await rejection(writer.operation(() => 1))).toBe('This manuscript is closed.');
    expect(await rejection(writer.checkpoint('manual'))).toBe('Version history is unavailable.');
  });
});

describe('Writer versions and restores', () => {
  test('a change between choosing a version and restoring it refuses the restore and keeps no version', async () => {
    const writer = await open(freshWorkId());
    type(writer, 'ancien');
    const version = await writer.checkpoint('manual');
    type(writer, ' récent');
    await writer.settle();
    const chosenAt = writer.changeId;
    expect(await writer.versionText(version.id, firstScene(writer).id)).toBe('ancien');

    // A change arrives from another device (a separate document).
    const remote = new Y.Doc();
    Y.applyUpdate(remote, Y.encodeStateAsUpdate(writer.doc));
    (readWorkView(remote).scenes[0].text as Y.Text).insert(0, '» ');
    Y.applyUpdate(writer.doc, Y.encodeStateAsUpdate(remote, Y.encodeStateVector(writer.doc)), 'sync');
    remote.destroy();

    const count = writer.versions.length;
    expect(await rejection(writer.restoreVersion(version.id, firstScene(writer).id, chosenAt))).toBe('MIRL_CHANGED_DURING_RESTORE');
    expect(writer.versions).toHaveLength(count);

    await writer.restoreVersion(version.id, firstScene(writer).id, writer.changeId);
    expect(firstScene(writer).text.toString()).toBe('ancien');
    expect(writer.versions[0].kind).toBe('before-restore');
    expect(writer.state).toBe('saved');
  });

  test('a scene restore is one undo step and still keeps a version when nothing differs', async () => {
    const writer = await open(freshWorkId());
    const text = firstScene(writer).text;
    const undo = writer.undoFor(text);
    type(writer, 'même');
    const version = await writer.checkpoint('manual');
    await writer.restoreVersion(version.id, firstScene(writer).id);
    expect(writer.versions[0].kind).toBe('before-restore');
    type(writer, ' puis autre chose');
    undo.stopCapturing();
    const version2 = writer.versions[0];
    await writer.restoreVersion(version2.id, firstScene(writer).id);
    expect(text.toString()).toBe('même');
    undo.undo();
    expect(text.toString()).toBe('même puis autre chose');
  });

  test('work and outline restores bring back the structure; newer scenes go to the trash', async () => {
    const writer = await open(freshWorkId());
    type(writer, 'texte');
    const version = await writer.checkpoint('manual');
    const newer = addScene(writer.doc, writer.work.chapters[0], 'Plus tard');
    await writer.settle();
    const preview = await writer.versionPreview(version.id, newer);
    expect(preview).toMatchObject({ text: null, sceneCount: 1, characters: 5, referenceCount: 0 });

    await writer.restoreOutlineVersion(version.id, writer.changeId);
    expect(writer.work.scenes.find((s) => s.id === newer)?.trashed).toBe(true);

    firstScene(writer).text.insert(0, 'autre ');
    await writer.restoreWorkVersion(version.id);
    expect(firstScene(writer).text.toString()).toBe('texte');
    expect(writer.versions.filter((v) => v.kind === 'before-restore')).toHaveLength(2);
    expect(await rejection(writer.restoreVersion(version.id, newer))).toBe('The selected scene is unavailable in this version or the current work.');
  });

  test('a reading cancelled by closing ends without a result; an aborted signal stops a reading', async () => {
    const writer = await open(freshWorkId());
    const version = writer.versions[0];
    const controller = new AbortController();
    controller.abort();
    await expect(writer.versionSnapshot(version.id, controller.signal)).rejects.toThrow();
    const reading = writer.versionReading(version.id);
    writer.close();
    await expect(reading).rejects.toThrow();
    expect(writer.readings.size).toBe(0);
  });
});

describe('Writer replacements, imports and archives', () => {
  const cases: Array<[string, string, Array<{ from: number; to: number; replacement?: string }>]> = [
    ['cuts a combining accent from its letter', 'cafe\u0301 noir', [{ from: 0, to: 4 }]],
    ['cuts inside an emoji sequence', 'a👩‍👩‍👧b', [{ from: 1, to: 3 }]],
    ['inserts twice at the same place', 'abc', [{ from: 1, to: 1, replacement: 'x' }, { from: 1, to: 1, replacement: 'y' }]],
    ['overlaps the previous edit', 'abcdef', [{ from: 0, to: 3 }, { from: 2, to: 4 }]],
    ['runs past the text', 'abc', [{ from: 2, to: 4 }]],
  ];

  test.each(cases)('refuses an edit that %s', async (_name, content, ranges) => {
    const writer = await open(freshWorkId());
    type(writer, content);
    const scene = firstScene(writer);
    const before = writer.versions.length;
    const edits = ranges.map(({ from, to, replacement }) => ({ sceneId: scene.id, from, to, text: content.slice(from, to), replacement: replacement ?? 'Z' }));
    expect(await rejection(writer.applyProposedEdits(edits, writer.changeId, ''))).toBe('MIRL_INVALID_REPLACEMENT');
    expect(scene.text.toString()).toBe(content);
    expect(writer.versions).toHaveLength(before);
  });

  test('one undo after a replacement restores the scene; identical text counts nothing', async () => {
    const writer = await open(freshWorkId());
    const text = firstScene(writer).text;
    const undo = writer.undoFor(text);
    type(writer, 'le chat et le chien');
    const sceneId = firstScene(writer).id;
    const match = (from: number, to: number) => ({ sceneId, from, to, text: text.toString().slice(from, to) });

    const same = await writer.replaceMatches([match(0, 2)], 'le', writer.changeId);
    expect(same).toEqual({ count: 0, saved: false });
    await writer.settle();
    const versions = writer.versions.length;

    const result = await writer.replaceMatches([match(0, 2), match(11, 13)], 'un', writer.changeId, 'Avant remplacement');
    expect(result).toEqual({ count: 2, saved: true });
    expect(text.toString()).toBe('un chat et un chien');
    expect(writer.versions).toHaveLength(versions + 1);
    expect(writer.versions[0]).toMatchObject({ kind: 'manual', label: 'Avant remplacement' });
    undo.undo();
    expect(text.toString()).toBe('le chat et le chien');

    expect(await rejection(writer.replaceMatches([match(0, 2)], 'x', writer.changeId + 1))).toBe('MIRL_CHANGED_DURING_REPLACEMENT');
    expect(await rejection(writer.applyProposedEdits([{ ...match(0, 2), replacement: 'x' }], writer.changeId, '', () => false))).toBe(
      'MIRL_CHANGED_DURING_REPLACEMENT',
    );
  });

  test('an import keeps a version first and returns its first scene', async () => {
    const writer = await open(freshWorkId());
    const { sceneId, saved } = await writer.importDraft({ title: 'Importé', chapters: [{ title: 'Chapitre I', scenes: [{ title: 'Une', text: 'bonjour' }] }] });
    expect(saved).toBe(true);
    expect(writer.work.scenes.find((s) => s.id === sceneId)?.text.toString()).toBe('bonjour');
    expect(writer.versions[0].kind).toBe('before-import');
    expect(await rejection(writer.importDraft({ title: 'Vide', chapters: [] }))).toBe('An imported manuscript needs a scene.');
  });

  test('archive data is read from a saved journal; a journal without archives refuses', async () => {
    const id = freshWorkId();
    const writer = await open(id);
    type(writer, 'à archiver');
    const data = await writer.archiveData();
    expect(data.updates.length).toBeGreaterThanOrEqual(2);
    expect(data.versions.map((v) => v.kind)).toEqual(['opening']);
    writer.close();

    const journal = await openJournal(id);
    const bare = await open(id, { load: journal.load, append: journal.append, close: journal.close });
    expect(bare.versions).toEqual([]);
    expect(await rejection(bare.archiveData())).toBe('MIRL_ARCHIVE_UNAVAILABLE');
    expect(await rejection(bare.checkpoint('manual'))).toBe('Version history is unavailable.');
  });
});
