/** The search panel: find a word or passage across the active scenes, page, jump, replace. */
import type { Language } from '../base';
import { useEffect, useMemo, useRef, useState, useLayoutEffect } from 'preact/hooks';
import { SearchLimit } from './limits';
import { ReplaceSection } from './replace-section';
import { ResultList } from './result-list';
import type { ResultItem, SearchCursor, SearchOptions } from './search-scenes';
import type { RememberedMatch } from './selection';
import { SEARCH_TEXTS } from './texts';
import { useSearch } from './use-search';
import { useWriterChanges, type SearchWriter } from './use-writer';

/** Props of {@link SearchPanel}. */
export interface SearchPanelProps {
  readonly writer: SearchWriter;
  readonly language: Language;
  /** The form at the top of the plan panel: only the field until something is typed, and no focus taken. */
  readonly inline?: boolean;
  /** A result was chosen while its revision still holds: open its scene and remember the passage. */
  readonly onChoose: (match: RememberedMatch) => void;
  readonly showNotice: (text: string) => void;
  /** Tests start their own workers. */
  readonly searchOptions?: SearchOptions;
}

type PagingButton = 'previous' | 'next';

/** The `search` panel, or the inline search of the plan panel. */
export function SearchPanel(props: SearchPanelProps) {
  const { writer, inline = false } = props;
  useWriterChanges(writer);
  const t = SEARCH_TEXTS[props.language];
  const number = useMemo(() => {
    const format = new Intl.NumberFormat(props.language);
    return (n: number) => format.format(n);
  }, [props.language]);
  const [query, setQuery] = useState('');
  const [caseSensitive, setCaseSensitive] = useState(false);
  // The cursors of the pages visited; the first page has none.
  const [stack, setStack] = useState<readonly (SearchCursor | null)[]>([null]);
  const [busy, setBusy] = useState(false);
  const [inputSerial, setInputSerial] = useState(0);
  const field = useRef<HTMLInputElement>(null);
  const previousButton = useRef<HTMLButtonElement>(null);
  const nextButton = useRef<HTMLButtonElement>(null);
  const pagedWith = useRef<PagingButton | null>(null);
  const revision = writer.changeId;

  // A change of the work returns to the first page.
  const seenRevision = useRef(revision);
  if (seenRevision.current !== revision) {
    seenRevision.current = revision;
    if (stack.length > 1) setStack([null]);
  }
  const cursor = stack[stack.length - 1];
  const search = useSearch(writer, query, caseSensitive, cursor, props.searchOptions);

  // Before the next key event: a key typed right after Ctrl+F belongs to the field, not the text.
  useLayoutEffect(() => {
    if (!inline) field.current?.focus();
  }, []);

  // After paging from the keyboard, focus stays on the pressed button, else the other, else the field.
  useEffect(() => {
    const pressed = pagedWith.current;
    if (!pressed || search?.phase === 'searching') return;
    pagedWith.current = null;
    const [first, second] = pressed === 'next' ? [nextButton, previousButton] : [previousButton, nextButton];
    const target = [first.current, second.current].find((b) => b && !b.disabled) ?? field.current;
    target?.focus();
  }, [search]);

  const changeInput = (apply: () => void) => {
    apply();
    setStack([null]);
    setInputSerial((n) => n + 1);
  };

  const page = search?.phase === 'shown' ? search.page : null;
  const firstNumber = SearchLimit.pageSize * (stack.length - 1) + 1;

  const choose = (item: ResultItem) => {
    if (search?.phase !== 'shown' || writer.changeId !== search.revision) {
      props.showNotice(t.textChanged);
      return;
    }
    props.onChoose({ sceneId: item.sceneId, from: item.from, to: item.to, text: item.text, revision: search.revision });
  };

  const goTo = (button: PagingButton, event: MouseEvent) => {
    // A keyboard press reaches here as a click with no pointer detail.
    pagedWith.current = event.detail === 0 ? button : null;
    if (button === 'previous') setStack(stack.slice(0, -1));
    else if (page?.next) setStack([...stack, page.next]);
  };

  let status: { text: string; alert?: boolean };
  if (query === '') status = { text: t.hint };
  else if (search?.phase === 'failed') status = { text: t.failed, alert: true };
  else if (!page) status = { text: t.finding };
  else if (page.items.length === 0) status = { text: t.none };
  else status = { text: `${t.found} · ${number(firstNumber)}–${number(firstNumber + page.items.length - 1)}` };

  const collapsed = inline && query === '';

  return (
    <section class={inline ? 'search-panel search-inline' : 'search-panel'} aria-busy={query !== '' && search?.phase === 'searching' ? 'true' : undefined}>
      <label class="search-field">
        <span class={inline ? 'search-label-hidden' : undefined}>{t.queryLabel}</span>
        <input
          ref={field}
          type="search"
          value={query}
          placeholder={t.queryPlaceholder}
          maxLength={SearchLimit.query}
          autoComplete="off"
          spellcheck={false}
          disabled={busy}
          onInput={(e) => {
            const value = e.currentTarget.value;
            changeInput(() => setQuery(value));
          }}
        />
      </label>
      {!collapsed && (
        <>
          <label class="search-case">
            <input
              type="checkbox"
              checked={caseSensitive}
              disabled={busy}
              onChange={(e) => {
                const value = e.currentTarget.checked;
                changeInput(() => setCaseSensitive(value));
              }}
            />
            <span>{t.matchCase}</span>
          </label>
          <p class={status.alert ? 'search-status search-alert' : 'search-status'} role={status.alert ? 'alert' : 'status'}>
            {status.text}
          </p>
          {page && page.items.length > 0 && (
            <>
              <h4 class="search-heading">{t.found}</h4>
              <ResultList items={page.items} disabled={busy} onChoose={choose} />
            </>
          )}
          {query !== '' && (page?.items.length || stack.length > 1) ? (
            <nav class="search-pager" aria-label={t.results}>
              <button ref={previousButton} type="button" disabled={busy || stack.length === 1} onClick={(e) => goTo('previous', e)}>
                {t.previousPage}
              </button>
              <button ref={nextButton} type="button" disabled={busy || !page?.next} onClick={(e) => goTo('next', e)}>
                {t.nextPage}
              </button>
            </nav>
          ) : null}
          <ReplaceSection
            writer={writer}
            t={t}
            number={number}
            query={query}
            caseSensitive={caseSensitive}
            busy={busy}
            setBusy={setBusy}
            inputSerial={inputSerial}
            searchOptions={props.searchOptions}
          />
        </>
      )}
    </section>
  );
}
