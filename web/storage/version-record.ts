import { isPlainObject, isRecordId, isTime } from '../base';
import { StorageCode } from './errors';

/** Why a version was made. */
export type VersionKind = 'opening' | 'automatic' | 'manual' | 'before-restore' | 'before-import';

/** Every version kind. */
export const VERSION_KINDS: readonly VersionKind[] = ['opening', 'automatic', 'manual', 'before-restore', 'before-import'];

/** A named point (a journal head) in a work's history. */
export interface VersionRecord {
  readonly id: string;
  readonly head: number;
  readonly createdAt: number;
  readonly kind: VersionKind;
  readonly label: string;
}

/**
 * Validates a version record (against its store key when given) and returns it reduced to its five
 * fields. Fails with `MIRL_INVALID_VERSION`.
 */
export function checkVersionRecord(value: unknown, key?: string): VersionRecord {
  if (!isPlainObject(value)) throw new Error(StorageCode.invalidVersion);
  const { id, head, createdAt, kind, label } = value;
  if (
    !isRecordId(id) ||
    (key !== undefined && id !== key) ||
    !Number.isSafeInteger(head) ||
    (head as number) < 1 ||
    !isTime(createdAt) ||
    typeof label !== 'string' ||
    label.length > 160 ||
    !VERSION_KINDS.includes(kind as VersionKind)
  ) {
    throw new Error(StorageCode.invalidVersion);
  }
  return { id, head: head as number, createdAt, kind: kind as VersionKind, label };
}
