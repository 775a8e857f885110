import type { Language } from '../base';
import { useMemo } from 'preact/hooks';

/** Numbers written the way the interface language writes them. */
export function useNumber(language: Language): (n: number) => string {
  return useMemo(() => {
    const format = new Intl.NumberFormat(language);
    return (n: number) => format.format(n);
  }, [language]);
}
