import { describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { initializeFromDraft, readWorkView } from '../../model';
import { rejection } from '../../testing';
import { checkNovellaEdition, NOVELLA_NUMERALS, novellaDraft, screenplayDraft, SCREENPLAY_CHAPTER } from './drafts';
import { EXAMPLE_TEXT as NOVELLA } from './prose-text';
import { EXAMPLE_TEXT as SCREENPLAY } from './screenplay-text';

describe('novella', () => {
  it('accepts only the shipped edition', async () => {
    await expect(checkNovellaEdition(NOVELLA)).resolves.toBeUndefined();
    const altered = [
      ['one letter changed', NOVELLA.replace('tide clock', 'tide clocK')],
      ['same length, other bytes', NOVELLA.replace('Wren', 'Wran')],
      ['a line break more', NOVELLA + '\n'],
      ['empty', ''],
    ];
    for (const [, text] of altered) expect(await rejection(checkNovellaEdition(text))).toBe('MIRL_EXAMPLE_EDITION');
  });

  it('cuts fourteen chapters of one scene, one paragraph per line', () => {
    const draft = novellaDraft(NOVELLA);
    expect(draft.chapters.map((c) => c.title)).toEqual(NOVELLA_NUMERALS.map((n) => `Chapitre ${n}`));
    for (const chapter of draft.chapters) {
      expect(chapter.scenes.map((s) => s.title)).toEqual(['Scène 1']);
      const text = chapter.scenes[0].text;
      expect(text.length).toBeGreaterThan(1000);
      // No blank lines, no hard-wrap leftovers, no front matter or end marker.
      expect(text).not.toMatch(/\n\n|^\s|\s$| \n|\n /);
      expect(text).not.toContain('THE END');
      expect(text).not.toContain('CC0');
    }
    // The wrapped lines of a paragraph are joined with one space.
    expect(draft.chapters[0].scenes[0].text.split('\n')[0]).toBe(
      'My grandfather gave me the key to the tide clock on the morning his hands would no longer close around the banister. He did not make a ceremony of it. He sat at the kitchen table with his coffee going cold, turned the key over twice as if he were checking that it was still the same key, and slid it across the oilcloth to me.',
    );
    const doc = new Y.Doc();
    initializeFromDraft(doc, draft);
    expect(readWorkView(doc).scenes).toHaveLength(14);
  });

  it('refuses a text whose chapters are not all there', () => {
    expect(() => novellaDraft(NOVELLA.replace('\nXIII\n', '\nXIIII\n'))).toThrow('MIRL_EXAMPLE_EDITION');
    expect(() => novellaDraft(NOVELLA.replace('THE END', 'The end'))).toThrow('MIRL_EXAMPLE_EDITION');
  });
});

describe('screenplay', () => {
  const draft = screenplayDraft(SCREENPLAY);
  const scenes = draft.chapters[0].scenes;

  it('holds one chapter with one scene per heading, the title page first', () => {
    expect(draft.chapters.map((c) => c.title)).toEqual([SCREENPLAY_CHAPTER]);
    expect(scenes.length).toBe(SCREENPLAY.split('\n').filter((l) => /^(INT|EXT)\. /.test(l)).length);
    expect(scenes[0].text.startsWith('Title: The Last Crossing\n')).toBe(true);
    for (const [i, scene] of scenes.entries()) {
      const lines = scene.text.split('\n');
      expect(lines[i === 0 ? lines.indexOf(scene.title) : 0]).toBe(scene.title);
      expect(scene.text).not.toMatch(/\s$/);
    }
    expect(scenes.map((s) => s.text).join('\n\n')).toBe(SCREENPLAY.trimEnd());
  });

  it('exercises the Fountain elements', () => {
    const lines = SCREENPLAY.split('\n');
    const expected: [string, RegExp][] = [
      ['transition', /^CUT TO:$/],
      ['forced transition', /^> FADE OUT\.$/],
      ['centred line', /^> .+ <$/],
      ['dual dialogue', /^[A-Z]+ \^$/],
      ['parenthetical', /^\(.+\)$/],
      ['extension', /^[A-Z]+ \(CONT'D\)$/],
      ['italic', /\*[^*\s][^*]*\*/],
      ['bold', /\*\*[^*]+\*\*/],
      ['underline', /_[^_\s][^_]*_/],
    ];
    for (const [, pattern] of expected) expect(lines.some((l) => pattern.test(l))).toBe(true);
  });
});
