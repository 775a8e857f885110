/** Field rules shared by contributions and publication opinions. */
import { isTime, isUuid } from '../base';

/** Longest name or pseudonym, in UTF-16 code units. */
export const NAME_MAX_UNITS = 48;
/** Longest message, in UTF-16 code units. */
export const BODY_MAX_UNITS = 2000;

/** A chosen name: not blank, no surrounding white space, at most 48 units. */
export function isEntryName(value: unknown): value is string {
  return typeof value === 'string' && value.length <= NAME_MAX_UNITS && value.trim() === value && value !== '';
}

/** A message: at most 2000 units, and not blank when `required`. */
export function isEntryBody(value: unknown, required: boolean): value is string {
  return typeof value === 'string' && value.length <= BODY_MAX_UNITS && (!required || value.trim() !== '');
}

/** A device time in milliseconds, 0 to 8,640,000,000,000,000. */
export const isEntryTime = isTime;
/** A lower-case UUID. */
export const isEntryId = isUuid;
