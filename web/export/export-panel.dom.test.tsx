import { render } from 'preact';
import { EXAMPLE_TEXT } from '../library/examples/screenplay-text';
import type { Manuscript } from '../model';
import { buildExport } from './build';
import type { PanelContext } from '../shell';
import { byText, mountWorkspace, step, testSlots } from '../shell/testing';
import { deferred, type Deferred } from '../testing';
import { writerWith } from '../writer/testing';
import { ExportPanel, ExportPanelView } from './export-panel';
import { script } from './fixtures';
import type { ExportServices, ExportSource } from './services';
import type { ExportLanguage } from './types';

// Fake answers are held back by hand, to look at the panel while it waits.

function setUp(language: ExportLanguage = 'fr', text = EXAMPLE_TEXT) {
  const manuscript: Manuscript = script(text, 'Le «Pont»: 1/2');
  const source: ExportSource = { title: () => manuscript.title, manuscript: () => manuscript, markdown: () => '# Le Pont' };
  const runs: { format: string; layout?: string; signal?: AbortSignal; reply: Deferred<Uint8Array> }[] = [];
  const saves: { data: unknown; mediaType: string; name: string; signal?: AbortSignal; reply: Deferred<boolean> }[] = [];
  const services: ExportServices = {
    run: (_m, _l, signal, format, layout) => {
      const reply = deferred<Uint8Array>();
      runs.push({ format, layout, signal, reply });
      return reply.promise;
    },
    save: (data, mediaType, name, signal) => {
      const reply = deferred<boolean>();
      saves.push({ data, mediaType, name, signal, reply });
      return reply.promise;
    },
  };
  const host = document.createElement('div');
  document.body.append(host);
  render(<ExportPanelView source={source} language={language} services={services} />, host);
  return { host, runs, saves, manuscript };
}

const button = (host: Element, text: string) => {
  const found = [...host.querySelectorAll('button')].find((b) => b.textContent === text);
  if (!found) throw new Error(`no button ${text}`);
  return found;
};
const statusText = (host: Element) => [...host.querySelectorAll('[role="status"], [role="alert"]')].map((e) => e.textContent);

test('a Word file in the reading layout is built, named from the title and saved; the panel waits meanwhile', async () => {
  const { host, runs, saves } = setUp();
  await step(() => host.querySelectorAll<HTMLInputElement>('input[type="radio"]')[1].click());
  await step(() => button(host, 'Word (.docx)').click());
  expect(runs.map((r) => [r.format, r.layout])).toEqual([['docx', 'reading']]);
  expect(statusText(host)).toEqual(['Préparation…']);
  expect([...host.querySelectorAll('button')].every((b) => b.disabled)).toBe(true);
  expect(host.querySelector('.export-panel')!.getAttribute('aria-busy')).toBe('true');

  // A second press while it runs does nothing.
  await step(() => button(host, 'Fountain (.fountain)').click());
  expect(runs).toHaveLength(1);

  const bytes = new Uint8Array(40);
  await step(() => runs[0].reply.resolve(bytes));
  expect(saves.map((s) => [s.data, s.mediaType, s.name])).toEqual([
    [bytes, 'application/vnd.openxmlformats-officedocument.wordprocessingml.document', 'Le «Pont»_ 1_2.docx'],
  ]);
  await step(() => saves[0].reply.resolve(true));
  expect(statusText(host)).toEqual(['Votre copie de lecture est prête.']);
  expect(button(host, 'Word (.docx)').disabled).toBe(false);

  // The message lasts until the layout changes.
  await step(() => host.querySelectorAll<HTMLInputElement>('input[type="radio"]')[0].click());
  expect(statusText(host)).toEqual([]);
});

test('Markdown and Fountain are saved with their own types; a save the user cancels shows nothing', async () => {
  const { host, runs, saves } = setUp();
  await step(() => button(host, 'Markdown (.md)').click());
  expect(runs).toHaveLength(0);
  expect(saves.map((s) => [s.data, s.mediaType, s.name])).toEqual([['# Le Pont', 'text/markdown;charset=utf-8', 'Le «Pont»_ 1_2.md']]);
  await step(() => saves[0].reply.resolve(false));
  expect(statusText(host)).toEqual([]);

  await step(() => button(host, 'Fountain (.fountain)').click());
  expect(runs.map((r) => [r.format, r.layout])).toEqual([['fountain', undefined]]);
  await step(() => runs[0].reply.resolve(new Uint8Array(3)));
  expect(saves[1].mediaType).toBe('text/plain;charset=utf-8');
  expect(saves[1].name).toBe('Le «Pont»_ 1_2.fountain');
});

test.each([
  ['MIRL_EXPORT_LIMIT', 'Ce document est trop volumineux pour ce format. Choisissez Markdown pour exporter votre texte.'],
  [
    'MIRL_EXPORT_CHARACTERS',
    'Un caractère incompatible avec ce format empêche l’export. Aucun caractère supprimé ; utilisez Markdown pour conserver le texte.',
  ],
  ['MIRL_EXPORT_FAILED', 'Export non créé. Le manuscrit reste disponible ; réessayez ou utilisez Markdown.'],
  ['MIRL_EXPORT_BUSY', 'Export non créé. Le manuscrit reste disponible ; réessayez ou utilisez Markdown.'],
])('%s shows its message', async (code, message) => {
  const { host, runs } = setUp();
  await step(() => button(host, 'Word (.docx)').click());
  await step(() => runs[0].reply.reject(new Error(code)));
  expect(statusText(host)).toEqual([message]);
  expect(button(host, 'Word (.docx)').disabled).toBe(false);
});

test('leaving the panel cancels the export under way', async () => {
  const { host, runs } = setUp();
  await step(() => button(host, 'Word (.docx)').click());
  await step(() => render(null, host));
  expect(runs[0].signal!.aborted).toBe(true);
});

test('the English panel', async () => {
  const { host } = setUp('en');
  expect(host.querySelector('legend')!.textContent).toBe('File format');
  expect(host.querySelector('.export-warning')!.textContent).toBe(
    'A reading document, without versions, trashed scenes or contributions. This file is not protected by a code.',
  );
  const radios = [...host.querySelectorAll<HTMLInputElement>('input[type="radio"]')];
  expect(radios.map((r) => [r.parentElement!.textContent!.trim(), r.checked, document.getElementById(r.getAttribute('aria-describedby')!)!.textContent])).toEqual([
    ['Review', true, 'Airy pages for annotations.'],
    ['Reading', false, 'A layout close to a book.'],
  ]);
  expect([...host.querySelectorAll('button')].map((b) => b.textContent)).toEqual([
    'Markdown (.md)',
    'Word (.docx)',
    'Fountain (.fountain)',
    'Read screenplay',
  ]);
});

describe('the reading copy', () => {
  const copyOf = (text: string) => {
    const reply = buildExport({ manuscript: script(text), language: 'fr', format: 'screenplay' });
    if (!('bytes' in reply)) throw new Error(reply.error);
    return reply.bytes;
  };

  test('opens inline with its own sheet, saves its printable file, and closes on Escape back to its button', async () => {
    const { host, runs, saves } = setUp();
    const read = button(host, 'Lire le scénario');
    await step(() => read.click());
    expect(read.textContent).toBe('Préparation…');
    expect(runs.map((r) => r.format)).toEqual(['screenplay']);
    const bytes = copyOf(EXAMPLE_TEXT);
    await step(() => runs[0].reply.resolve(bytes));

    const section = host.querySelector('section.reading-copy-section')!;
    expect(section.getAttribute('aria-label')).toBe('Lire le scénario');
    expect(section.classList.contains('inline-action')).toBe(true);
    expect(section.querySelector('.reading-copy-note')!.textContent).toBe(
      'Copie de lecture au moment de l’ouverture. Le manuscrit reste inchangé.',
    );
    const shadow = section.querySelector('.reading-copy-paper')!.shadowRoot!;
    expect(shadow.querySelector('style')!.textContent).toContain('.screenplay-paper');
    expect(shadow.querySelectorAll('.screenplay-paper .script-page')).toHaveLength(4);

    await step(() => button(section, 'Copie imprimable (.html)').click());
    expect(saves.map((s) => [s.data, s.mediaType, s.name])).toEqual([[bytes, 'text/html;charset=utf-8', 'Le «Pont»_ 1_2.html']]);
    await step(() => saves[0].reply.resolve(true));

    await step(() => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' })));
    expect(host.querySelector('section.reading-copy-section')).toBeNull();
    expect(document.activeElement).toBe(read);
    expect(read.textContent).toBe('Lire le scénario');
  });

  test('closing cancels a save in progress', async () => {
    const { host, runs, saves } = setUp();
    await step(() => button(host, 'Lire le scénario').click());
    await step(() => runs[0].reply.resolve(copyOf('Il pleut.')));
    await step(() => button(host, 'Copie imprimable (.html)').click());
    await step(() => button(host, 'Fermer').click());
    expect(saves[0].signal!.aborted).toBe(true);
    expect(document.activeElement).toBe(button(host, 'Lire le scénario'));
  });

  test.each([
    [
      'MIRL_SCREENPLAY_SYNTAX',
      'Lecture non préparée : vérifiez les notes fermées, la page de titre et les dialogues simultanés. Le texte reste intact.',
    ],
    ['MIRL_EXPORT_LIMIT', 'Scénario trop volumineux ou élément trop long pour une page. Utilisez l’export Fountain ; le texte reste intact.'],
    ['MIRL_EXPORT_FAILED', 'Export non créé. Le manuscrit reste disponible ; réessayez ou utilisez Markdown.'],
  ])('%s shows its message', async (code, message) => {
    const { host, runs } = setUp();
    await step(() => button(host, 'Lire le scénario').click());
    await step(() => runs[0].reply.reject(new Error(code)));
    expect(statusText(host)).toEqual([message]);
    expect(host.querySelector('section.reading-copy-section')).toBeNull();
  });

  test('a document that is not a reading copy is never drawn', async () => {
    const { host, runs } = setUp();
    await step(() => button(host, 'Lire le scénario').click());
    await step(() => runs[0].reply.resolve(new TextEncoder().encode('<main class="screenplay-paper"><img src=x></main><style></style>')));
    expect(host.querySelector('section.reading-copy-section')).toBeNull();
    expect(statusText(host)).toEqual(['Export non créé. Le manuscrit reste disponible ; réessayez ou utilisez Markdown.']);
  });
});

describe('in the workspace', () => {
  async function open() {
    const writer = await writerWith([['Chapitre I', ['Ouverture']]]);
    const services = { runs: [] as { manuscript: Manuscript; format: string }[], saves: [] as string[] };
    const copy = buildExport({ manuscript: script('Il pleut.'), language: 'fr', format: 'screenplay' });
    const slots = {
      ...testSlots,
      panels: {
        ...testSlots.panels,
        export: (ctx: PanelContext) => (
          <ExportPanel
            ctx={ctx}
            services={{
              run: async (manuscript, _l, _s, format) => {
                services.runs.push({ manuscript, format });
                return 'bytes' in copy ? copy.bytes : new Uint8Array();
              },
              save: async (_d, _t, name) => {
                services.saves.push(name);
                return true;
              },
            }}
          />
        ),
      },
    };
    const host = mountWorkspace(writer, 'plan', 'fr', slots);
    await step(() => byText(host, '.plan-tools button', 'Exporter le texte…').click());
    return { writer, host, services };
  }

  test('the plan opens the panel, whose exports read the open work', async () => {
    const { writer, host, services } = await open();
    const panel = host.querySelector('#work-panel.panel-export')!;
    expect(panel.querySelector('.panel-section-title')!.textContent).toBe('Exporter le texte');
    await step(() => byText(panel, 'button', 'Word (.docx)').click());
    expect(services.runs).toEqual([{ manuscript: writer.manuscript(), format: 'docx' }]);
    expect(services.saves).toEqual(['Œuvre.docx']);
  });

  test('Escape closes the open reading copy first, then the panel', async () => {
    const { host } = await open();
    await step(() => byText(host, 'button', 'Lire le scénario').click());
    expect(host.querySelector('.reading-copy-section')).not.toBeNull();
    await step(() => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })));
    expect(host.querySelector('.reading-copy-section')).toBeNull();
    expect(host.querySelector('#work-panel.panel-export')).not.toBeNull();
    await step(() => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })));
    expect(host.querySelector('#work-panel')!.hasAttribute('hidden')).toBe(true);
  });
});
