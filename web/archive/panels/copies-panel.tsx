import type { ComponentChildren } from 'preact';
import { saveFile } from '../../files';
import { ARCHIVE_MEDIA_TYPE } from '../format';
import { KeepCopySection, type PreparedCopy } from './keep-copy';
import { LibraryCopySection } from './library-copy';
import { OpenCopySection } from './open-copy';
import type { Language } from '../../base';
import { COPY_TEXTS } from './texts';
import type { CopyLibrary, SaveCopy } from './types';

/** Saves a copy through the page's one file route (a download, or the host's transfer). */
export const saveCopy: SaveCopy = (bytes, fileName) => saveFile(bytes, ARCHIVE_MEDIA_TYPE, fileName);

/** Props shared by the copy panels. */
export interface CopyPanelProps {
  readonly language: Language;
  readonly library: CopyLibrary;
  readonly save?: SaveCopy;
  /** Shows a work added from a copy (it is already active). */
  readonly onWorkAdded?: (id: string) => void;
}

/** Props of {@link CopiesPanel}. */
export interface CopiesPanelProps extends CopyPanelProps {
  /** Opens the recovery reader or the manuscript signature panel. */
  readonly openPanel?: (id: 'reader' | 'genesis') => void;
  /** The automatic copies below the prepared copy. */
  readonly autoCopies?: (prepared: PreparedCopy) => ComponentChildren;
}

/** The copies of the open work: keep one, open one, and the library copy. */
export function CopiesPanel({ language, library, save = saveCopy, onWorkAdded, openPanel, autoCopies }: CopiesPanelProps) {
  const t = COPY_TEXTS[language];
  return (
    <div class="archive-panel">
      {/* The panel is titled after its first section. */}
      <KeepCopySection language={language} library={library} save={save} heading={false} autoCopies={autoCopies} />
      <OpenCopySection language={language} library={library} onWorkAdded={onWorkAdded} />
      <LibraryCopySection language={language} library={library} save={save} />
      {openPanel && (
        <details class="copy-if-needed">
          <summary>{t.ifNeeded}</summary>
          <button type="button" onClick={() => openPanel('reader')}>
            {t.readerButton}
          </button>
          <button type="button" onClick={() => openPanel('genesis')}>
            {t.genesisButton}
          </button>
        </details>
      )}
    </div>
  );
}

/** Props of {@link LibraryCopyLinks}. */
export interface LibraryCopyLinksProps {
  readonly language: Language;
  readonly openPanel: (id: 'recover' | 'workshop') => void;
}

/** Below the library: the ways to open a copy and to make a copy of the whole library. */
export function LibraryCopyLinks({ language, openPanel }: LibraryCopyLinksProps) {
  const t = COPY_TEXTS[language];
  return (
    <div class="library-copy-links">
      <button type="button" class="open-recover" onClick={() => openPanel('recover')}>
        {t.openCopyButton}
      </button>
      <button type="button" class="open-workshop" onClick={() => openPanel('workshop')}>
        {t.libraryCopyButton}
      </button>
    </div>
  );
}

/** The "Open a copy" panel of the library. */
export function RecoverPanel({ language, library, onWorkAdded }: CopyPanelProps) {
  return (
    <div class="archive-panel">
      <OpenCopySection language={language} library={library} onWorkAdded={onWorkAdded} heading={false} />
    </div>
  );
}

/** The "Library copy" panel of the library. */
export function WorkshopPanel({ language, library, save = saveCopy }: CopyPanelProps) {
  return (
    <div class="archive-panel">
      <LibraryCopySection language={language} library={library} save={save} heading={false} />
    </div>
  );
}
