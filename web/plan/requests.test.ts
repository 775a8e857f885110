import type { PanelContext } from '../shell';
import { withCapacityNotice } from './requests';

describe('withCapacityNotice', () => {
  test.each([
    ['MIRL_WORK_CAPACITY', ['Ce changement dépasse la capacité de cet ouvrage. Votre manuscrit n’a pas été modifié.']],
    ['Choose a unique chapter title.', []],
  ])('%s: the action still fails; the notice comes after the dialog’s', async (code, notices) => {
    const shown: string[] = [];
    const ctx = { prefs: { language: 'fr' }, showNotice: (t: string) => shown.push(t) } as unknown as PanelContext;
    const action = withCapacityNotice(ctx, () => {
      throw new Error(code);
    });
    expect(() => action('Nouveau')).toThrow(code);
    shown.push('dialog');
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(shown).toEqual(['dialog', ...notices]);
  });
});
