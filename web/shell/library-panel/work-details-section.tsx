/** The details of the open work (title, author, summary) where the plan and the details panel show them. */
import { useState } from 'preact/hooks';
import type { Language } from '../../base';
import type { LibraryLike } from '../contract';
import { panelTitle } from '../panels';
import { DetailsDialog } from './details-dialog';

/**
 * The open work's details form in a section headed "Détails de l’ouvrage". Folded in the plan,
 * where the structure comes first; open in the details panel, which is only about them.
 */
export function WorkDetailsSection(props: { library: LibraryLike; language: Language; open?: boolean }) {
  const { library, language } = props;
  const [status, setStatus] = useState('');
  // A new form after a save or a cancel shows the details as stored.
  const [serial, setSerial] = useState(0);
  const book = library.books.find((b) => b.id === library.activeId);
  if (!book) return null;
  return (
    <details class="work-details" open={props.open}>
      <summary>{panelTitle('details', language)}</summary>
      <DetailsDialog
        key={serial}
        book={book}
        library={library}
        language={language}
        onDone={(message) => {
          setStatus(message);
          setSerial((n) => n + 1);
        }}
        onCancel={() => {
          setStatus('');
          setSerial((n) => n + 1);
        }}
      />
      <p class="work-details-status" role="status">
        {status}
      </p>
    </details>
  );
}
