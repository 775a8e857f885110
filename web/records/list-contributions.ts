/** The verified contribution list of a document: every entry checked again each time it is shown. */
import type * as Y from 'yjs';
import { contributionsMap, readWorkView, workIdentity, type SceneView } from '../model';
import { checkContribution, contributionSignedBytes, CONTRIBUTION_LIMIT, type Contribution } from './contribution';
import { fail, RecordsCode } from './errors';
import { compareUnits } from './json';
import { keyFingerprint } from './keys';
import { sceneHash } from './hashes';
import { resolvePassage, type ResolvedPassage } from './passage';
import type { VerifyCache } from './verify-cache';

/** One entry that verified, as the interface shows it. */
export interface VerifiedContribution {
  readonly entry: Contribution;
  readonly fingerprint: string;
  /** Signed with the reader's own key. */
  readonly own: boolean;
  /** The scene is as it was when the entry was signed. */
  readonly current: boolean;
  /** Version 2: where the passage lies now, or null when the scene is trashed or the passage is gone. */
  readonly passage?: ResolvedPassage | null;
}

/** Every entry that verified, newest first, and how many were left out. */
export interface ContributionList {
  readonly entries: readonly VerifiedContribution[];
  readonly invalid: number;
}

/** Memoised per listing: hashes and fingerprints are computed once each. */
function once<T>(compute: (key: string) => Promise<T>): (key: string) => Promise<T> {
  const known = new Map<string, Promise<T>>();
  return (key) => {
    let value = known.get(key);
    if (!value) known.set(key, (value = compute(key)));
    return value;
  };
}

/**
 * Lists the contributions of `doc`. More than 500 entries fail the whole list
 * (`MIRL_CONTRIBUTION_LIMIT`); an entry under another key, of another work, malformed, with a
 * signature that does not verify, or about a scene the work does not hold is counted as invalid.
 * `ownKey` is the reader's encoded public key ("" for none).
 */
export async function listContributions(doc: Y.Doc, ownKey: string, cache: VerifyCache, signal?: AbortSignal): Promise<ContributionList> {
  signal?.throwIfAborted();
  const map = contributionsMap(doc);
  if (map.size > CONTRIBUTION_LIMIT) fail(RecordsCode.contributionLimit);
  const view = readWorkView(doc);
  const workId = workIdentity(doc);
  const scenes = new Map<string, SceneView>(view.scenes.map((s) => [s.id, s]));
  // Values are read now: the document may change while signatures are checked.
  const stored = [...map.entries()];
  const presentHash = once((id) => sceneHash(scenes.get(id) as SceneView));
  const fingerprint = once(keyFingerprint);

  let invalid = 0;
  const kept: { entry: Contribution; scene: SceneView }[] = [];
  for (const [key, value] of stored) {
    let entry: Contribution;
    try {
      entry = checkContribution(value);
    } catch {
      invalid++;
      continue;
    }
    const scene = scenes.get(entry.sceneId);
    if (entry.id !== key || entry.workId !== workId || !scene || !(await cache.verify(entry.publicKey, entry.signature, contributionSignedBytes(entry)))) {
      invalid++;
      continue;
    }
    signal?.throwIfAborted();
    kept.push({ entry, scene });
  }

  const entries: VerifiedContribution[] = [];
  for (const { entry, scene } of kept) {
    const verified: VerifiedContribution = {
      entry,
      fingerprint: await fingerprint(entry.publicKey),
      own: ownKey !== '' && entry.publicKey === ownKey,
      current: entry.sceneHash === (await presentHash(scene.id)),
      ...(entry.passage ? { passage: scene.trashed ? null : resolvePassage(entry.passage, scene.text, doc) } : {}),
    };
    entries.push(verified);
  }
  signal?.throwIfAborted();
  entries.sort((a, b) => b.entry.createdAt - a.entry.createdAt || compareUnits(a.entry.id, b.entry.id));
  return { entries, invalid };
}
