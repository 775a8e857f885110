import type * as Y from 'yjs';
import { ErrorCode, fail } from './errors';
import { Limit, WorkKey } from './layout';
import { isPlainObject } from '../base';
import { isClean } from './text';
import type { WorkDetails } from './types';

/** The details keys of the `work` map, by details field. */
export const DetailsKey = {
  author: WorkKey.author,
  summary: WorkKey.summary,
  language: WorkKey.language,
} as const;

/** The fields of the work details. */
export type DetailsField = keyof typeof DetailsKey;

const FIELDS = Object.keys(DetailsKey) as DetailsField[];

/** True when `value` is acceptable for the details field. */
export function isDetailsValue(field: DetailsField, value: unknown): boolean {
  switch (field) {
    case 'author':
      return typeof value === 'string' && value.length <= Limit.author && isClean(value);
    case 'summary':
      return typeof value === 'string' && value.length <= Limit.summary && isClean(value);
    case 'language':
      return value === 'fr' || value === 'en';
  }
}

/**
 * Checks details given by a caller, an outline or a stored record: a plain
 * object of only the three fields, each within its rule; a field set to
 * undefined counts as not given. Returns a clean copy holding only the given
 * fields; fails with `MIRL_INVALID_WORK_DETAILS`.
 */
export function checkDetails(value: unknown): WorkDetails {
  if (!isPlainObject(value)) fail(ErrorCode.invalidDetails);
  const out: WorkDetails = {};
  for (const key of Object.keys(value)) {
    const field = key as DetailsField;
    if (!Object.hasOwn(DetailsKey, key)) fail(ErrorCode.invalidDetails);
    const v = value[key];
    if (v === undefined) continue;
    if (!isDetailsValue(field, v)) fail(ErrorCode.invalidDetails);
    (out as Record<string, unknown>)[field] = v;
  }
  return out;
}

/** Reads the details keys; undefined when none exists. */
export function readDetails(work: Y.Map<unknown>): WorkDetails | undefined {
  let details: WorkDetails | undefined;
  for (const field of FIELDS) {
    const key = DetailsKey[field];
    if (!work.has(key)) continue;
    const v = work.get(key);
    if (!isDetailsValue(field, v)) fail(ErrorCode.invalidDetails);
    details ??= {};
    (details as Record<string, unknown>)[field] = v;
  }
  return details;
}

/**
 * Makes the stored details equal to `details` (inside a transaction):
 * given fields are written when they differ; with `exact`, fields absent
 * from `details` are deleted.
 */
export function writeDetails(work: Y.Map<unknown>, details: WorkDetails, exact: boolean): void {
  for (const field of FIELDS) {
    const key = DetailsKey[field];
    const v = details[field];
    if (v === undefined) {
      if (exact && work.has(key)) work.delete(key);
    } else if (!work.has(key) || work.get(key) !== v) {
      work.set(key, v);
    }
  }
}
