import * as Y from 'yjs';
import type { SceneView } from '../model';
import { counterText, elapsedMinutes, isValidGoal, workWordCount } from './session';

describe('isValidGoal', () => {
  it.each([
    ['', true],
    ['1', true],
    ['100000', true],
    ['000042', true],
    ['0', false],
    ['100001', false],
    ['1e3', false],
    ['1000000', false],
    [' 12', false],
    ['12.5', false],
    ['٣', false],
  ])('%j → %s', (goal, valid) => {
    expect(isValidGoal(goal)).toBe(valid);
  });
});

describe('counterText', () => {
  const nbsp = /[\u00a0\u202f]/g;
  it.each([
    [120, '', 'en', '+120 words'],
    [0, '500', 'en', '0 / 500 words'],
    [-3, '1e3', 'en', '-3 words'],
    [1500, '100000', 'en', '+1,500 / 100,000 words'],
    [1500, '', 'fr', '+1 500 mots'],
    // The noun agrees with the number before it: the goal when there is one.
    [1, '', 'fr', '+1 mot'],
    [0, '', 'fr', '0 mot'],
    [-1, '', 'en', '-1 word'],
    [0, '', 'en', '0 words'],
    [40, '1', 'fr', '+40 / 1 mot'],
  ] as const)('%d with goal %j in %s', (delta, goal, language, text) => {
    expect(counterText(delta, goal, language).replace(nbsp, ' ')).toBe(text);
  });
});

describe('elapsedMinutes', () => {
  it.each([
    [0, 59_999, 0],
    [0, 60_000, 1],
    [1000, 181_000, 3],
    [5000, 0, 0],
  ])('from %d to %d', (started, now, minutes) => {
    expect(elapsedMinutes(started, now)).toBe(minutes);
  });
});

describe('workWordCount', () => {
  const doc = new Y.Doc();
  const texts = ['a', 'b', 'c'].map((k) => doc.getText(k));
  const scene = (i: number, trashed = false): SceneView => ({
    id: `s${i}`, chapter: 'c', chapterTitle: 'c', title: 't', text: texts[i], trashed, position: i,
  });
  const cached = (t: Y.Text) => (t === texts[0] ? 10 : t === texts[1] ? 20 : 40);
  it('sums active scenes and prefers the live count of the bound text', () => {
    const scenes = [scene(0), scene(1), scene(2, true)];
    expect(workWordCount(scenes, cached, null)).toBe(30);
    expect(workWordCount(scenes, cached, { text: texts[1], count: 25 })).toBe(35);
    expect(workWordCount(scenes, cached, { text: texts[2], count: 99 })).toBe(30);
  });
});
