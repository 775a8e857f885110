/** Contribution entries: their fields, their checks and the bytes their signature covers. */
import { isHex64, isPlainObject } from '../base';
import { isValidTitle } from '../model';
import { fail, RecordsCode } from './errors';
import { isEntryBody, isEntryId, isEntryName, isEntryTime } from './fields';
import { compactJsonBytes, hasExactKeys } from './json';
import { isPublicKeyText, isSignatureText } from './keys';
import { checkPassage, type Passage } from './passage';

/** What a contribution says. */
export type ContributionKind = 'contribution' | 'comment' | 'ready' | 'changes-needed';

/** Every contribution kind, in the order the form offers them. */
export const CONTRIBUTION_KINDS: readonly ContributionKind[] = ['contribution', 'comment', 'ready', 'changes-needed'];

/** A signed remark on a scene; version 2 is a comment anchored to a passage. */
export interface Contribution {
  readonly version: 1 | 2;
  readonly id: string;
  readonly workId: string;
  readonly sceneId: string;
  readonly sceneTitle: string;
  readonly name: string;
  readonly kind: ContributionKind;
  readonly body: string;
  readonly createdAt: number;
  readonly sceneHash: string;
  readonly passage?: Passage;
  readonly publicKey: string;
  readonly signature: string;
}

const V1_KEYS = ['version', 'id', 'workId', 'sceneId', 'sceneTitle', 'name', 'kind', 'body', 'createdAt', 'sceneHash', 'publicKey', 'signature'];
const V2_KEYS = [...V1_KEYS, 'passage'];

/** Most contributions a work holds. */
export const CONTRIBUTION_LIMIT = 500;

/** Checks an entry (`MIRL_INVALID_CONTRIBUTION`, `MIRL_INVALID_PASSAGE` for its passage) and answers a frozen copy. */
export function checkContribution(value: unknown): Contribution {
  const invalid = () => fail(RecordsCode.invalidContribution);
  if (!isPlainObject(value)) invalid();
  const v = value as Record<string, unknown>;
  if (v.version !== 1 && v.version !== 2) invalid();
  if (!hasExactKeys(v, v.version === 2 ? V2_KEYS : V1_KEYS)) invalid();
  const kind = v.kind as ContributionKind;
  if (
    !isEntryId(v.id) ||
    !isEntryId(v.workId) ||
    !isEntryId(v.sceneId) ||
    !isValidTitle(v.sceneTitle) ||
    !isEntryName(v.name) ||
    !CONTRIBUTION_KINDS.includes(kind) ||
    (v.version === 2 && kind !== 'comment') ||
    !isEntryBody(v.body, kind === 'comment' || kind === 'changes-needed') ||
    !isEntryTime(v.createdAt) ||
    !isHex64(v.sceneHash) ||
    !isPublicKeyText(v.publicKey) ||
    !isSignatureText(v.signature)
  ) {
    invalid();
  }
  const entry: Contribution = {
    version: v.version as 1 | 2,
    id: v.id as string,
    workId: v.workId as string,
    sceneId: v.sceneId as string,
    sceneTitle: v.sceneTitle as string,
    name: v.name as string,
    kind,
    body: v.body as string,
    createdAt: v.createdAt as number,
    sceneHash: v.sceneHash as string,
    ...(v.version === 2 ? { passage: Object.freeze(checkPassage(v.passage)) } : {}),
    publicKey: v.publicKey as string,
    signature: v.signature as string,
  };
  return Object.freeze(entry);
}

/** The bytes a contribution's signature covers. */
export function contributionSignedBytes(entry: Omit<Contribution, 'signature'>): Uint8Array {
  const fields: unknown[] = [
    `MIRL/contribution/v${entry.version}`,
    entry.version,
    entry.id,
    entry.workId,
    entry.sceneId,
    entry.sceneTitle,
    entry.name,
    entry.kind,
    entry.body,
    entry.createdAt,
    entry.sceneHash,
    entry.publicKey,
  ];
  if (entry.version === 2 && entry.passage) fields.push(entry.passage.start, entry.passage.end, entry.passage.quote);
  return compactJsonBytes(fields);
}

/** The plain JSON object stored in the document for an entry. */
export function contributionValue(entry: Contribution): Record<string, unknown> {
  const value: Record<string, unknown> = { ...entry };
  if (entry.passage) value.passage = { start: entry.passage.start, end: entry.passage.end, quote: entry.passage.quote };
  return value;
}
