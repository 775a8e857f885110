/** Code that loads the first time it is drawn: panels and screens the workspace does not need to open. */
import type { ComponentChildren } from 'preact';
import { useEffect, useState } from 'preact/hooks';
import type { Language } from '../base';
import { shellTexts } from './texts';

/** How long a part may take before its loading state says so: a quick load shows no flash. */
export const LOADING_NOTICE_DELAY_MS = 400;

/** A module loaded once, on first use; a failed load may be tried again. */
export interface LazyPart<M> {
  /** The module, once it has loaded. */
  readonly loaded: M | null;
  /** Loads the module (once: every caller shares the same load until it fails). */
  load(): Promise<M>;
}

/** A part whose module `load` brings, not loaded before something asks for it. */
export function lazyPart<M>(load: () => Promise<M>): LazyPart<M> {
  let loading: Promise<M> | null = null;
  const part = {
    loaded: null as M | null,
    load(): Promise<M> {
      loading ??= load().then(
        (module) => (part.loaded = module),
        (error: unknown) => {
          // The next attempt loads again instead of answering the same failure.
          loading = null;
          throw error;
        },
      );
      return loading;
    },
  };
  return part;
}

/** Props of {@link PartLoader}. */
export interface PartLoaderProps<M> {
  readonly part: LazyPart<M>;
  readonly language: Language;
  /** Draws the part from its module. */
  readonly children: (module: M) => ComponentChildren;
}

type Load = 'pending' | 'slow' | 'failed';

/**
 * Draws a part from its module: at once when it has loaded, else a quiet placeholder that names
 * the wait only when it lasts, and the generic failure with a retry when the code does not come.
 */
export function PartLoader<M>(props: PartLoaderProps<M>) {
  const { part } = props;
  const [state, setState] = useState<Load>('pending');
  const [attempt, setAttempt] = useState(0);
  const [, loaded] = useState<M | null>(null);
  useEffect(() => {
    if (part.loaded) return;
    let live = true;
    setState('pending');
    // Only a wait still going on is named: a quick failure stays shown.
    const slow = setTimeout(() => live && setState((now) => (now === 'pending' ? 'slow' : now)), LOADING_NOTICE_DELAY_MS);
    part.load().then(
      (module) => live && loaded(() => module),
      () => live && setState('failed'),
    );
    return () => {
      live = false;
      clearTimeout(slow);
    };
  }, [part, attempt]);

  if (part.loaded) return <>{props.children(part.loaded)}</>;
  const t = shellTexts(props.language);
  if (state === 'failed') {
    return (
      <div class="part-failed" role="alert">
        <p>{t.genericError}</p>
        <button type="button" onClick={() => setAttempt((n) => n + 1)}>
          {t.retry}
        </button>
      </div>
    );
  }
  return (
    <div class="part-loading" aria-busy="true" role="status">
      {state === 'slow' ? t.loadingPart : null}
    </div>
  );
}
