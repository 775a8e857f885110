import { fromBase64Url, isBase64Url, toBase64Url } from '../base';
import { ArchiveCode, fail } from './errors';

/** Prefix of a work archive's recovery code. */
export const WORK_CODE_PREFIX = 'MIRLR1.';
/** Prefix of a workshop archive's code. */
export const WORKSHOP_CODE_PREFIX = 'MIRLW1.';
/** Raw AES-GCM key bytes a code carries. */
export const CODE_KEY_BYTES = 32;

const KEY_TEXT = /^[A-Za-z0-9_-]{43}$/;

function drawCode(prefix: string): string {
  return prefix + toBase64Url(crypto.getRandomValues(new Uint8Array(CODE_KEY_BYTES)));
}

// The code is the key: no derivation, so only a canonical 43-character text of exactly 32 bytes counts.
function keyOf(code: unknown, prefix: string): Uint8Array | null {
  if (typeof code !== 'string' || !code.startsWith(prefix)) return null;
  const text = code.slice(prefix.length);
  if (!KEY_TEXT.test(text) || !isBase64Url(text)) return null;
  const key = fromBase64Url(text);
  return key.length === CODE_KEY_BYTES ? key : null;
}

/** A new work recovery code: "MIRLR1." and 32 random bytes. */
export function newRecoveryCode(): string {
  return drawCode(WORK_CODE_PREFIX);
}

/** A new workshop code: "MIRLW1." and 32 random bytes. */
export function newWorkshopCode(): string {
  return drawCode(WORKSHOP_CODE_PREFIX);
}

/** True when `code` is a work recovery code exactly as written (no trimming). */
export function isRecoveryCode(code: unknown): code is string {
  return keyOf(code, WORK_CODE_PREFIX) !== null;
}

/** True when `code` is a workshop code exactly as written (no trimming). */
export function isWorkshopCode(code: unknown): code is string {
  return keyOf(code, WORKSHOP_CODE_PREFIX) !== null;
}

/** The key bytes of a work recovery code, trimmed as typed; `MIRL_INVALID_RECOVERY_CODE` otherwise. */
export function recoveryKeyBytes(code: unknown): Uint8Array {
  return keyOf(typeof code === 'string' ? code.trim() : code, WORK_CODE_PREFIX) ?? fail(ArchiveCode.invalidRecoveryCode);
}

/** The key bytes of a workshop code, trimmed as typed; `MIRL_INVALID_WORKSHOP_CODE` otherwise. */
export function workshopKeyBytes(code: unknown): Uint8Array {
  return keyOf(typeof code === 'string' ? code.trim() : code, WORKSHOP_CODE_PREFIX) ?? fail(ArchiveCode.invalidWorkshopCode);
}
