import { autoScrollStep, dropTarget, type ChapterLayout, type PlanLayout } from './drop';

// Two groups: season A holds chapters c1 (scenes s1, s2) and c2 (no scene);
// season B holds c3. Rows are 20 px high, 200 px wide, from x = 0.
const row = (top: number, bottom = top + 20) => ({ top, bottom, left: 0, width: 200 });
const chapters: ChapterLayout[] = [
  { id: 'c1', group: 'A', block: row(0, 100), scenes: [{ id: 's1', box: row(20) }, { id: 's2', box: row(40) }], add: row(60) },
  { id: 'c2', group: 'A', block: row(100, 160), scenes: [], add: row(120) },
  { id: 'c3', group: 'B', block: row(200, 260), scenes: [{ id: 's3', box: row(220) }], add: row(240) },
];
const layout: PlanLayout = {
  plan: row(0, 300),
  groups: new Map([['A', row(0, 180)], ['B', row(190, 280)]]),
  chapters,
};

describe('dropTarget', () => {
  test.each([
    ['scene above the middle of s2 goes before it', { kind: 'scene', id: 's1' }, 45, { chapter: 'c1', before: 's2', top: 36 }],
    ['scene below the last row goes to the end', { kind: 'scene', id: 's1' }, 58, { chapter: 'c1', before: null, top: 63 }],
    ['scene over an empty chapter lands at its "Scène +" link', { kind: 'scene', id: 's1' }, 130, { chapter: 'c2', before: null, top: 116 }],
    ['scene into another season\'s chapter', { kind: 'scene', id: 's1' }, 205, { chapter: 'c3', before: 's3', top: 216 }],
    ['chapter before another of its group', { kind: 'chapter', id: 'c2', group: 'A' }, 10, { before: 'c1', top: -4 }],
    ['chapter after the last of its group', { kind: 'chapter', id: 'c1', group: 'A' }, 170, { before: null, top: 163 }],
  ] as const)('%s', (_, source, y, expected) => {
    const { line, ...move } = dropTarget(layout, source, 50, y)!;
    const { top, ...rest } = expected;
    expect(move).toEqual(rest);
    expect(line).toEqual({ top, left: 18, width: 164 });
  });

  test.each([
    ['a chapter over another season group', { kind: 'chapter', id: 'c1', group: 'A' }, 50, 230],
    ['a chapter alone in its group', { kind: 'chapter', id: 'c3', group: 'B' }, 50, 230],
    ['outside the plan', { kind: 'scene', id: 's1' }, 250, 50],
    ['between chapters', { kind: 'scene', id: 's1' }, 50, 180],
  ] as const)('no target for %s', (_, source, x, y) => {
    expect(dropTarget(layout, source, x, y)).toBeNull();
  });

  test('the line keeps at least 80 px', () => {
    const narrow: PlanLayout = { ...layout, chapters: [{ ...chapters[1], add: { top: 120, bottom: 140, left: 0, width: 90 } }] };
    expect(dropTarget(narrow, { kind: 'scene', id: 's1' }, 50, 130)!.line.width).toBe(80);
  });
});

test('autoScrollStep scrolls 12 px inside the 32 px bands', () => {
  const box = { top: 100, bottom: 500 };
  expect([110, 131, 300, 469, 490].map((y) => autoScrollStep(box, y))).toEqual([-12, -12, 0, 12, 12]);
});
