/** The publication review of a document: each signer's current opinion, found through the parents they signed. */
import type * as Y from 'yjs';
import { publicationMap, readWorkView, toManuscript, workIdentity } from '../model';
import { fail, RecordsCode } from './errors';
import { compareUnits } from './json';
import { keyFingerprint } from './keys';
import { workHash } from './hashes';
import { checkPublication, publicationSignedBytes, PUBLICATION_LIMIT, type PublicationEntry, type PublicationKind } from './publication';
import type { VerifyCache } from './verify-cache';

/** Where a signer stands on the present manuscript. */
export type ReviewerStatus = PublicationKind | 'outdated' | 'diverged' | 'incomplete';

/** One signer of the review. */
export interface Reviewer {
  readonly publicKey: string;
  /** The signer's complete opinions that nothing supersedes, by id. */
  readonly tips: readonly PublicationEntry[];
  readonly status: ReviewerStatus;
  readonly fingerprint: string;
  readonly own: boolean;
}

/** The review of the present manuscript. */
export interface PublicationReview {
  /** The present work hash. */
  readonly hash: string;
  /** Every opinion that verified, by id. */
  readonly entries: ReadonlyMap<string, PublicationEntry>;
  /** Signers in public-key order. */
  readonly reviewers: readonly Reviewer[];
  readonly invalid: number;
}

/** The work hash of a document as it reads now. */
export function presentWorkHash(doc: Y.Doc): Promise<string> {
  return workHash(workIdentity(doc), toManuscript(readWorkView(doc)));
}

/**
 * Reviews the opinions of `doc`. More than 250 fail the review (`MIRL_PUBLICATION_LIMIT`); an opinion
 * under another key, of another work, malformed or with a signature that does not verify is counted as
 * invalid. `ownKey` is the reader's encoded public key ("" for none).
 */
export async function reviewPublication(doc: Y.Doc, ownKey: string, cache: VerifyCache, signal?: AbortSignal): Promise<PublicationReview> {
  signal?.throwIfAborted();
  const map = publicationMap(doc);
  if (map.size > PUBLICATION_LIMIT) fail(RecordsCode.publicationLimit);
  const workId = workIdentity(doc);
  const stored = [...map.entries()];
  const hash = await presentWorkHash(doc);

  let invalid = 0;
  const entries = new Map<string, PublicationEntry>();
  for (const [key, value] of stored) {
    let entry: PublicationEntry;
    try {
      entry = checkPublication(value);
    } catch {
      invalid++;
      continue;
    }
    if (entry.id !== key || entry.workId !== workId || !(await cache.verify(entry.publicKey, entry.signature, publicationSignedBytes(entry)))) {
      invalid++;
      continue;
    }
    signal?.throwIfAborted();
    entries.set(entry.id, entry);
  }

  // Complete: every parent is a kept opinion of the same signer and work, complete itself; a cycle is not.
  const state = new Map<string, 'visiting' | boolean>();
  const complete = (id: string): boolean => {
    const known = state.get(id);
    if (known === 'visiting') return false;
    if (known !== undefined) return known;
    state.set(id, 'visiting');
    const entry = entries.get(id) as PublicationEntry;
    let ok = true;
    for (const parent of entry.parents) {
      const p = entries.get(parent);
      if (!p || p.publicKey !== entry.publicKey || p.workId !== entry.workId || !complete(parent)) ok = false;
    }
    state.set(id, ok);
    return ok;
  };
  for (const id of entries.keys()) complete(id);
  const superseded = new Set<string>();
  for (const entry of entries.values()) if (state.get(entry.id) === true) for (const parent of entry.parents) superseded.add(parent);

  const groups = new Map<string, PublicationEntry[]>();
  for (const entry of entries.values()) {
    const group = groups.get(entry.publicKey);
    if (group) group.push(entry);
    else groups.set(entry.publicKey, [entry]);
  }
  const reviewers: Reviewer[] = [];
  for (const publicKey of [...groups.keys()].sort(compareUnits)) {
    const group = groups.get(publicKey) as PublicationEntry[];
    const tips = group.filter((e) => state.get(e.id) === true && !superseded.has(e.id)).sort((a, b) => compareUnits(a.id, b.id));
    let status: ReviewerStatus;
    if (group.some((e) => state.get(e.id) !== true)) status = 'incomplete';
    else if (tips.length !== 1) status = 'diverged';
    else if (tips[0].workHash !== hash) status = 'outdated';
    else status = tips[0].kind;
    reviewers.push({ publicKey, tips, status, fingerprint: await keyFingerprint(publicKey), own: ownKey !== '' && publicKey === ownKey });
  }
  signal?.throwIfAborted();
  return { hash, entries, reviewers, invalid };
}
