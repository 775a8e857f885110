import { render } from 'preact';
import { KeyProtectionNote } from './key-protection-note';

const g = globalThis as Record<string, unknown>;
afterEach(() => {
  delete g.__MIRL_PACKAGED_RELEASE__;
  delete g.__MIRL_HOST__;
});

function note(language: 'fr' | 'en'): HTMLElement {
  const root = document.createElement('div');
  render(<KeyProtectionNote language={language} />, root);
  return root.querySelector('.key-protection')!;
}

describe('the privacy panel’s key protection', () => {
  test.each([
    ['the browser edition', undefined, 'browser', /navigateur garde/, /browser keeps/],
    ['the keyring', 'keyring', 'keyring', /trousseau de votre session\./, /session’s keyring\./],
    ['the owner-only file', 'file', 'file', /fichier que vous seul pouvez lire/, /file only you can read/],
    ['a keyring that gave nothing', 'unavailable', 'unavailable', /verrouillé/, /locked/],
    ['a host that names none', 'something else', 'unavailable', /verrouillé/, /locked/],
  ])('%s', (_name, said, shown, french, english) => {
    if (said !== undefined) {
      g.__MIRL_PACKAGED_RELEASE__ = 'c'.repeat(64);
      g.__MIRL_HOST__ = { invoke: () => Promise.resolve(null), keyProtection: said, deviceKey: () => Promise.resolve(null) };
    }
    expect(note('fr').dataset.protection).toBe(shown);
    expect(note('fr').textContent).toMatch(french);
    expect(note('en').textContent).toMatch(english);
  });
});
