/**
 * The launch descriptor: the one line the desktop host (or the server that
 * launched the program) writes on standard input before anything else.
 */
import { isObject, parseStrictJson } from './strict-json.mjs';
import { isRequestId } from './contract.mjs';

/** The longest descriptor line accepted, in bytes. */
export const MAX_DESCRIPTOR_BYTES = 8192;

const KEYS = ['version', 'capability', 'hostId', 'storageDirectory'];

/**
 * Reads the descriptor line (without its line feed): exactly `version` 1,
 * `capability` (64 lower-case hexadecimal characters), `hostId`
 * ("urn:uuid:" and a lower-case version-4 UUID) and `storageDirectory` (an
 * absolute path), in that order. Answers null for anything else.
 * @param {string} line
 */
export function readDescriptor(line) {
  let value;
  try {
    value = parseStrictJson(line, { maxDepth: 1 });
  } catch {
    return null;
  }
  if (!isObject(value)) return null;
  const keys = Object.keys(value);
  if (keys.length !== KEYS.length || keys.some((k, i) => k !== KEYS[i])) return null;
  const { version, capability, hostId, storageDirectory } = value;
  if (version !== 1) return null;
  if (typeof capability !== 'string' || !/^[0-9a-f]{64}$/.test(capability)) return null;
  if (typeof hostId !== 'string' || !hostId.startsWith('urn:uuid:') || !isRequestId(hostId.slice(9))) return null;
  if (
    typeof storageDirectory !== 'string' ||
    !storageDirectory.startsWith('/') ||
    storageDirectory.includes('\0') ||
    storageDirectory.length > 4096 ||
    !storageDirectory.isWellFormed()
  ) {
    return null;
  }
  return Object.freeze({ capability, hostId, storageDirectory });
}
