/** Rebuilding a work from an opened archive, at its end or at one of its versions. */
import { readArchiveMoment, type ReadArchive } from '../web/archive';
import { toMarkdown } from '../web/model';
import { listContributions, reviewPublication, VerifyCache, type ContributionList, type PublicationReview } from '../web/records';
// The cards file's own module, not the folder's index: the index also carries the cards panel.
import { referencesJson } from '../web/references/export';

/** What the page shows of one moment of a work. */
export interface Reconstruction {
  readonly title: string;
  readonly markdown: string;
  readonly cards: string;
  /** Null when they cannot be computed ("unavailable"). */
  readonly contributions: ContributionList | null;
  readonly publication: PublicationReview | null;
}

/** The signature checks of one opened archive, kept while it stays open. */
export interface RecordCaches {
  readonly contributions: VerifyCache;
  readonly publication: VerifyCache;
}

/** New caches for an opened archive. */
export function recordCaches(): RecordCaches {
  return { contributions: new VerifyCache(500), publication: new VerifyCache(250) };
}

async function attempt<T>(compute: () => Promise<T>, signal: AbortSignal): Promise<T | null> {
  try {
    return await compute();
  } catch {
    signal.throwIfAborted();
    return null;
  }
}

/**
 * The work at the version (the archived state for an empty `versionId`), with its cards, its
 * contributions and its publication review; no key counts as the reader's own.
 */
export function reconstruct(archive: ReadArchive, versionId: string, caches: RecordCaches, signal: AbortSignal): Promise<Reconstruction> {
  return readArchiveMoment(archive, versionId === '' ? undefined : versionId, signal, async (view, doc) => {
    const markdown = toMarkdown(view);
    const cards = referencesJson(view.references);
    const contributions = await attempt(() => listContributions(doc, '', caches.contributions, signal), signal);
    const publication = await attempt(() => reviewPublication(doc, '', caches.publication, signal), signal);
    signal.throwIfAborted();
    return { title: view.title, markdown, cards, contributions, publication };
  });
}
