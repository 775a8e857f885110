import { clickClosesPanel, hasDraft, hasPendingAction, noteTyping, type ClickContext } from './panel-state';

function setup(html: string) {
  document.body.innerHTML = `<aside id="work-panel">${html}</aside><main class="writing"><p id="prose">Texte</p></main>`;
  return { panel: document.getElementById('work-panel')!, writing: document.querySelector('.writing')! };
}

function click(target: Element): MouseEvent {
  const event = new MouseEvent('click', { button: 0, bubbles: true });
  Object.defineProperty(event, 'target', { value: target });
  return event;
}

const ctx = (panel: Element, writing: Element): ClickContext => ({
  panel,
  writingArea: writing,
  modalOpen: false,
  endsSelection: false,
  onScrollbar: false,
});

describe('drafts and pending actions', () => {
  test('typed search text is no draft, typed replacement text is', () => {
    const { panel, writing } = setup('<input type="search" id="q"><input type="text" id="r">');
    const q = panel.querySelector<HTMLInputElement>('#q')!;
    const r = panel.querySelector<HTMLInputElement>('#r')!;
    q.value = 'nuit';
    noteTyping(q);
    expect(hasDraft(panel)).toBe(false);
    expect(clickClosesPanel(click(document.getElementById('prose')!), ctx(panel, writing))).toBe(true);
    r.value = 'jour';
    noteTyping(r);
    expect(hasDraft(panel)).toBe(true);
    expect(clickClosesPanel(click(document.getElementById('prose')!), ctx(panel, writing))).toBe(false);
    r.value = '   ';
    expect(hasDraft(panel)).toBe(false);
  });

  test('a value set by the program is no draft unless the field is read-only', () => {
    const { panel } = setup('<input id="a" value="Titre"><textarea id="b" readonly>Code</textarea>');
    expect(hasDraft(panel)).toBe(true);
    panel.querySelector('#b')!.remove();
    expect(hasDraft(panel)).toBe(false);
  });

  test.each([
    ['<div class="version-confirm">…</div>', true],
    ['<div class="inline-action work-details-dialog">…</div>', false],
    ['<div class="inline-action">…</div>', true],
    ['<div aria-busy="true"></div>', true],
    ['<form><input disabled></form>', true],
    ['<input disabled>', false],
  ])('pending action in %s: %s', (html, expected) => {
    expect(hasPendingAction(setup(html).panel)).toBe(expected);
  });
});

describe('click outside', () => {
  test.each([
    ['outside, on prose', (p: Element, w: Element) => w.querySelector('#prose')!, true],
    ['inside the panel on an element with its own text', (p: Element) => p.querySelector('p')!, false],
    ['inside the panel on an empty box', (p: Element) => p.querySelector('.box')!, true],
    ['on a button', (p: Element) => p.querySelector('button')!, false],
  ])('%s', (_name, pick, expected) => {
    const { panel, writing } = setup('<p>Texte du panneau</p><div class="box"></div><button>Ok</button>');
    expect(clickClosesPanel(click(pick(panel, writing)), ctx(panel, writing))).toBe(expected);
  });

  test('a modal dialog or a selection keeps the panel', () => {
    const { panel, writing } = setup('');
    const target = writing.querySelector('#prose')!;
    expect(clickClosesPanel(click(target), { ...ctx(panel, writing), modalOpen: true })).toBe(false);
    expect(clickClosesPanel(click(target), { ...ctx(panel, writing), endsSelection: true })).toBe(false);
  });
});
