/** The notice as drawn: in the interface language, closing by itself unless the author is on it. */
import { useEffect, useRef, useState } from 'preact/hooks';
import { inLanguage, type Language } from '../base';
import { currentNotice, noticeDuration, showNotice, subscribeNotice, type NoticeState } from './notice';

/** The notice's state, kept current. */
export function useNotice(): NoticeState {
  const [state, setState] = useState(currentNotice());
  useEffect(() => subscribeNotice(setState), []);
  return state;
}

/**
 * The fixed notice box. It closes after {@link noticeDuration}; the time runs only while the
 * pointer is away from it and focus is outside it, so a message being read is never pulled away.
 */
export function NoticeBox(props: { language: Language; closeLabel: string }) {
  const notice = useNotice();
  const text = inLanguage(notice.text, props.language);
  const [held, setHeld] = useState({ pointer: false, focus: false });
  const box = useRef<HTMLDivElement>(null);

  useEffect(() => setHeld({ pointer: false, focus: false }), [notice.serial]);
  useEffect(() => {
    if (text === '' || held.pointer || held.focus) return;
    const serial = notice.serial;
    const timer = setTimeout(() => {
      if (currentNotice().serial === serial) showNotice('');
    }, noticeDuration(text));
    return () => clearTimeout(timer);
    // The duration follows the message, not each redraw of it in another language.
  }, [notice.serial, text === '', held.pointer, held.focus]);

  if (text === '') return null;
  return (
    <div
      ref={box}
      class="notice"
      role="alert"
      data-covers-writing="bottom"
      onPointerEnter={() => setHeld((h) => ({ ...h, pointer: true }))}
      onPointerLeave={() => setHeld((h) => ({ ...h, pointer: false }))}
      onFocusIn={() => setHeld((h) => ({ ...h, focus: true }))}
      onFocusOut={(e) => {
        if (!box.current?.contains(e.relatedTarget as Node | null)) setHeld((h) => ({ ...h, focus: false }));
      }}
    >
      <span>{text}</span>
      <button type="button" aria-label={props.closeLabel} onClick={() => showNotice('')}>
        ×
      </button>
    </div>
  );
}
