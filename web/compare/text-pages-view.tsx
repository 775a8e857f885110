/** One text in pages of 8000 code units. */
import type { Language } from '../base';
import { useMemo, useState } from 'preact/hooks';
import { textPages } from './pages';
import { Pager } from './pager';
import { COMPARE_TEXTS } from './texts';
import { useNumber } from './use-number';

/** Props of {@link TextPagesView}. */
export interface TextPagesViewProps {
  readonly text: string;
  readonly language: Language;
}

/** The scene's text at a version, a page at a time; an empty text reads "Empty scene". */
export function TextPagesView(props: TextPagesViewProps) {
  const t = COMPARE_TEXTS[props.language];
  const number = useNumber(props.language);
  const pages = useMemo(() => textPages(props.text), [props.text]);
  const [state, setState] = useState({ text: props.text, page: 0 });
  // Another text starts again at its first page.
  const page = state.text === props.text ? Math.min(state.page, Math.max(0, pages.length - 1)) : 0;
  return (
    <div class="text-pages">
      <div class="text-pages-box" tabIndex={0} role="region" aria-label={t.textBox}>
        {props.text === '' ? <p class="text-pages-empty">{t.emptyScene}</p> : pages[page]}
      </div>
      {pages.length > 1 && (
        <Pager
          label={t.textPages}
          page={page}
          count={pages.length}
          previous={t.previousPage}
          next={t.nextPage}
          number={number}
          onPage={(p) => setState({ text: props.text, page: p })}
        />
      )}
    </div>
  );
}
