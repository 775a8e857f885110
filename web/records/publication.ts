/** Publication opinions: their fields, their checks and the bytes their signature covers. */
import { isHex64, isPlainObject } from '../base';
import { fail, RecordsCode } from './errors';
import { isEntryBody, isEntryId, isEntryName, isEntryTime } from './fields';
import { compactJsonBytes, hasExactKeys } from './json';
import { isPublicKeyText, isSignatureText } from './keys';

/** What an opinion says of the whole manuscript. */
export type PublicationKind = 'approve' | 'changes-needed';

/** A signed opinion on the manuscript as it was, superseding the same signer's `parents`. */
export interface PublicationEntry {
  readonly version: 1;
  readonly id: string;
  readonly workId: string;
  readonly kind: PublicationKind;
  readonly workHash: string;
  readonly name: string;
  readonly body: string;
  readonly createdAt: number;
  readonly publicKey: string;
  readonly signature: string;
  readonly parents: readonly string[];
}

const KEYS = ['version', 'id', 'workId', 'kind', 'workHash', 'name', 'body', 'createdAt', 'publicKey', 'signature', 'parents'];
/** Most parents an opinion lists. */
export const PARENTS_LIMIT = 64;
/** Most opinions a work holds. */
export const PUBLICATION_LIMIT = 250;

/** Checks an opinion (`MIRL_INVALID_PUBLICATION`) and answers a frozen copy. */
export function checkPublication(value: unknown): PublicationEntry {
  const invalid = () => fail(RecordsCode.invalidPublication);
  if (!isPlainObject(value) || !hasExactKeys(value, KEYS)) invalid();
  const v = value as Record<string, unknown>;
  const kind = v.kind as PublicationKind;
  if (
    v.version !== 1 ||
    !isEntryId(v.id) ||
    !isEntryId(v.workId) ||
    (kind !== 'approve' && kind !== 'changes-needed') ||
    !isHex64(v.workHash) ||
    !isEntryName(v.name) ||
    !isEntryBody(v.body, kind === 'changes-needed') ||
    !isEntryTime(v.createdAt) ||
    !isPublicKeyText(v.publicKey) ||
    !isSignatureText(v.signature) ||
    !Array.isArray(v.parents) ||
    v.parents.length > PARENTS_LIMIT
  ) {
    invalid();
  }
  const parents = v.parents as unknown[];
  if (!parents.every(isEntryId) || new Set(parents).size !== parents.length || parents.includes(v.id as string)) invalid();
  return Object.freeze({
    version: 1,
    id: v.id as string,
    workId: v.workId as string,
    kind,
    workHash: v.workHash as string,
    name: v.name as string,
    body: v.body as string,
    createdAt: v.createdAt as number,
    publicKey: v.publicKey as string,
    signature: v.signature as string,
    parents: Object.freeze([...(parents as string[])]),
  });
}

/** The bytes an opinion's signature covers. */
export function publicationSignedBytes(entry: Omit<PublicationEntry, 'signature'>): Uint8Array {
  return compactJsonBytes([
    'MIRL/publication/v1',
    entry.version,
    entry.id,
    entry.workId,
    entry.workHash,
    entry.publicKey,
    entry.name,
    entry.kind,
    entry.body,
    entry.createdAt,
    [...entry.parents],
  ]);
}

/** The plain JSON object stored in the document for an opinion. */
export function publicationValue(entry: PublicationEntry): Record<string, unknown> {
  return { ...entry, parents: [...entry.parents] };
}
