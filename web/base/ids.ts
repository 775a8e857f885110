/** Identifiers and the three forms they are checked in. */

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;
const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
const RECORD_ID = /^[0-9a-f-]{36}$/;

/** True for a lower-case 8-4-4-4-12 hexadecimal UUID (the ids inside a work). */
export function isUuid(value: unknown): value is string {
  return typeof value === 'string' && UUID.test(value);
}

/** True for a lower-case random (version 4) UUID, the form of request ids sent to the host. */
export function isUuidV4(value: unknown): value is string {
  return typeof value === 'string' && UUID_V4.test(value);
}

/** True for 36 characters of lower-case hexadecimal digits and hyphens: the form of stored record ids and copy tokens. */
export function isRecordId(value: unknown): value is string {
  return typeof value === 'string' && RECORD_ID.test(value);
}

/** A new identifier from the platform's random UUID source. */
export function newUuid(): string {
  return crypto.randomUUID().toLowerCase();
}
