import { render } from 'preact';
import { act } from 'preact/test-utils';
import * as Y from 'yjs';
import type { SceneView, WorkView } from '../model';
import { LocationBar } from './location-bar';
import { SessionCounter } from './session-counter';
import { SessionPanel } from './session-panel';
import { useSession } from './use-session';

function Session(props: { words: number; baseline: number }) {
  const session = useSession(props.baseline);
  return (
    <>
      <SessionCounter session={session} words={props.words} language="en" />
      <SessionPanel session={session} words={props.words} scenes={2} language="en" />
    </>
  );
}

describe('session counter and panel', () => {
  let root: HTMLDivElement;
  beforeEach(() => {
    root = document.createElement('div');
    document.body.append(root);
  });
  afterEach(() => {
    render(null, root);
    root.remove();
  });

  const typeGoal = (value: string) =>
    act(() => {
      const input = root.querySelector<HTMLInputElement>('.session-goal')!;
      input.value = value;
      input.dispatchEvent(new Event('input', { bubbles: true }));
    });
  const counter = () => root.querySelector('.session-toggle')!.textContent;

  it('counts from the baseline, shows a valid goal, and flags an invalid one', async () => {
    await act(() => render(<Session baseline={100} words={100} />, root));
    await act(() => render(<Session baseline={0} words={142} />, root));
    expect(counter()).toBe('+42 words⌃');
    await typeGoal('1500');
    expect(counter()).toBe('+42 / 1,500 words⌃');
    expect(root.querySelector('[role="alert"]')).toBeNull();
    for (const bad of ['0', '1e3']) {
      await typeGoal(bad);
      expect(counter()).toBe('+42 words⌃');
      expect(root.querySelector('.session-goal')!.getAttribute('aria-invalid')).toBe('true');
      expect(root.querySelector('[role="alert"]')!.textContent).toBe('Choose a whole number from 1 to 100,000, or leave blank.');
    }
    await typeGoal('');
    expect(root.querySelector('[role="alert"]')).toBeNull();
  });

  it('the button and the panel’s checkbox show the same details box', async () => {
    await act(() => render(<Session baseline={10} words={7} />, root));
    const box = root.querySelector<HTMLInputElement>('.session-show-counter input')!;
    expect(root.querySelector('.session-details')).toBeNull();
    await act(() => box.click());
    const rows = [...root.querySelectorAll('.session-details dd')].map((d) => d.textContent);
    expect(rows).toEqual(['-3', '—', '0 min', '7 words']);
    expect(counter()).toBe('-3 words⌄');
    await act(() => root.querySelector<HTMLButtonElement>('.session-toggle')!.click());
    expect(root.querySelector('.session-details')).toBeNull();
    expect(box.checked).toBe(false);
  });
});

describe('LocationBar', () => {
  const scene = (id: string, chapter: string, title: string, position: number, trashed = false): SceneView => ({
    id, chapter, chapterTitle: chapter, title, text: new Y.Text(), trashed, position,
  });
  const work: WorkView = {
    title: 'Saison',
    references: [],
    chapters: ['a', 'b'],
    chapterTitles: Object.assign(Object.create(null), { a: '1', b: 'Episode II' }),
    series: { kind: 'series', seasons: [], episodeSeasons: Object.create(null) },
    scenes: [scene('s1', 'a', 'Scene 1', 1), scene('t', 'a', 'Gone', 2, true), scene('s2', 'b', 'La nuit', 3)],
  };

  it('labels by the rule and moves between neighbours, disabled at the ends', async () => {
    const root = document.createElement('div');
    const moves: string[] = [];
    await act(() => render(<LocationBar work={work} sceneId="s1" language="fr" onMove={(id) => moves.push(id)} />, root));
    const group = root.querySelector('[role="group"]')!;
    expect(group.getAttribute('aria-label')).toBe('Position dans l’ouvrage');
    expect([...group.querySelectorAll('.location-label')].map((l) => l.textContent)).toEqual(['Épisode 1', 'Scène 1']);
    const [previous, next] = group.querySelectorAll('button');
    expect(previous.disabled).toBe(true);
    next.click();
    await act(() => render(<LocationBar work={work} sceneId="s2" language="en" onMove={(id) => moves.push(id)} />, root));
    expect([...root.querySelectorAll('.location-label')].map((l) => l.textContent)).toEqual(['Episode II', 'La nuit']);
    expect(root.querySelectorAll('button')[1].disabled).toBe(true);
    root.querySelectorAll('button')[0].click();
    expect(moves).toEqual(['s2', 's1']);
    render(null, root);
  });
});
