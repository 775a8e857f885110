import { byText, mountWorkspace, step } from '../shell/testing';
import { writerWith } from '../writer/testing';

const active = () => document.querySelector('.active-scene')?.textContent ?? null;

async function choose(name: string, text: string) {
  const input = document.querySelector<HTMLInputElement>('#work-panel input[type="file"]')!;
  Object.defineProperty(input, 'files', { configurable: true, value: [new File([text], name)] });
  await step(() => input.dispatchEvent(new Event('change')));
  await step(() => new Promise((r) => setTimeout(r, 0)));
}

test('"Ajouter un texte…" in the plan leads to the import; a confirmed text joins the work and its first scene opens', async () => {
  const writer = await writerWith([['Chapitre I', ['Première scène']]]);
  mountWorkspace(writer, 'plan');
  await step(() => byText(document, '.plan-tools button', 'Ajouter un texte…').click());
  expect(document.querySelector('#work-panel')!.className).toContain('panel-import');
  await choose('Carnet.md', '## Chapitre I\n### Arrivée\nLe train entre en gare.\n## Départ\nFin.\n');
  expect(byText(document, '.import-dialog .import-title', 'Carnet')).toBeTruthy();
  await step(() => byText(document, '.import-dialog button', 'Ajouter à l’ouvrage').click());
  await vi.waitFor(() => expect(active()).toBe('Arrivée'));
  const view = writer.work;
  expect(view.chapters.map((c) => view.chapterTitles[c] ?? c)).toEqual(['Chapitre I', 'Chapitre I (2)', 'Départ']);
  expect(view.scenes.find((s) => s.title === 'Arrivée')!.text.toString()).toBe('Le train entre en gare.');
  expect(document.querySelector('#work-panel')!.className).toContain('panel-plan');
  expect(writer.versions[0].kind).toBe('before-import');
});
