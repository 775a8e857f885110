/** Small hooks and helpers shared by the parts of the history panel. */
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import type { Language } from '../base';
import type { WorkView } from '../model';
import type { HistoryWriter } from './types';

const writerKeys = new WeakMap<object, number>();
let nextWriterKey = 0;

/** A stable number per Writer, so that another work gets a fresh panel. */
export function writerKey(writer: object): number {
  let key = writerKeys.get(writer);
  if (key === undefined) writerKeys.set(writer, (key = ++nextWriterKey));
  return key;
}

/** Redraws on every change the Writer reports. */
export function useWriterChanges(writer: HistoryWriter): void {
  const [, setTick] = useState(0);
  useEffect(() => writer.subscribe(() => setTick((n) => n + 1)), [writer]);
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

/** The live work, or null when it cannot be read. */
export function readWork(writer: HistoryWriter): WorkView | null {
  try {
    return writer.work;
  } catch {
    // An unreadable live work leaves the versions readable; restores then have nothing to compare with.
    return null;
  }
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

