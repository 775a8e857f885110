/** Small hooks and helpers shared by the parts of the history panel. */
import { useEffect, useMemo, useRef } from 'preact/hooks';
import type { Language } from '../base';

const writerKeys = new WeakMap<object, number>();
let nextWriterKey = 0;

/** A stable number per Writer, so that another work gets a fresh panel. */
export function writerKey(writer: object): number {
  let key = writerKeys.get(writer);
  if (key === undefined) writerKeys.set(writer, (key = ++nextWriterKey));
  return key;
}

/** False once the component is gone, so late answers are dropped. */
export function useAlive(): { current: boolean } {
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => void (alive.current = false);
  }, []);
  return alive;
}

/** Date and number formatting in the interface language. */
export interface Formats {
  readonly date: (time: number) => string;
  readonly number: (n: number) => string;
}

/** The formats of a language, made once per language. */
export function useFormats(language: Language): Formats {
  return useMemo(() => {
    const date = new Intl.DateTimeFormat(language, { dateStyle: 'medium', timeStyle: 'short' });
    const number = new Intl.NumberFormat(language);
    return { date: (time) => date.format(time), number: (n) => number.format(n) };
  }, [language]);
}

