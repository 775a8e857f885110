/**
 * The remembered sign-ins: one owner-only file in the program's storage
 * folder, replaced whole through a synced temporary file, read strictly and
 * only when it was written for this desktop host.
 */
import {
  closeSync,
  constants,
  fsyncSync,
  fstatSync,
  lstatSync,
  openSync,
  readSync,
  renameSync,
  unlinkSync,
  writeSync,
} from 'node:fs';
import { join } from 'node:path';
import { randomBytes } from 'node:crypto';
import { isLabel, isProfileId, LIMITS } from './contract.mjs';
import { hasExactly, parseStrictJson } from './strict-json.mjs';

/** The file's name in the storage folder. */
export const ACCOUNTS_FILE = 'accounts-v1.json';
const MAX_FILE = 1048576;
const PROFILE_KEYS = ['id', 'label', 'subject', 'refreshToken', 'accessToken', 'expiresAt'];

function isSecret(value) {
  return value === null || (typeof value === 'string' && value.length >= 1 && value.length <= 16384 && /^[\x21-\x7e]+$/.test(value));
}

function isStoredProfile(p) {
  return (
    hasExactly(p, PROFILE_KEYS) &&
    isProfileId(p.id) &&
    isLabel(p.label) &&
    (p.subject === null || (typeof p.subject === 'string' && p.subject.length <= 256)) &&
    isSecret(p.refreshToken) &&
    isSecret(p.accessToken) &&
    (p.expiresAt === null || Number.isSafeInteger(p.expiresAt))
  );
}

/** Reads the stored accounts text; null when it is not one this host wrote. */
export function readAccounts(text, hostId) {
  let value;
  try {
    value = parseStrictJson(text, { maxDepth: 4 });
  } catch {
    return null;
  }
  if (!hasExactly(value, ['version', 'hostId', 'selected', 'profiles'])) return null;
  if (value.version !== 1 || value.hostId !== hostId || !Array.isArray(value.profiles)) return null;
  if (value.profiles.length > LIMITS.profiles || !value.profiles.every(isStoredProfile)) return null;
  const ids = value.profiles.map((p) => p.id);
  if (new Set(ids).size !== ids.length) return null;
  if (value.selected !== null && !ids.includes(value.selected)) return null;
  return { selected: value.selected, profiles: value.profiles };
}

/**
 * The store of one storage folder.
 * @param {string} directory the canonical storage folder
 * @param {string} hostId
 */
export function createAccountStore(directory, hostId) {
  const file = join(directory, ACCOUNTS_FILE);

  const syncFolder = () => {
    const fd = openSync(directory, constants.O_RDONLY | constants.O_DIRECTORY);
    try {
      fsyncSync(fd);
    } finally {
      closeSync(fd);
    }
  };

  return {
    /** Whether sign-ins can be kept here at all. */
    usable() {
      try {
        const st = lstatSync(directory);
        return st.isDirectory() && (st.mode & 0o777) === 0o700 && st.uid === process.getuid();
      } catch {
        return false;
      }
    },

    /** The remembered accounts, or an empty set when there are none or the file is not ours. */
    load() {
      const empty = { selected: null, profiles: [] };
      let fd;
      try {
        // The name must be the file itself: a link planted in its place is not followed.
        fd = openSync(file, constants.O_RDONLY | constants.O_NOFOLLOW | constants.O_NONBLOCK);
      } catch {
        return empty;
      }
      try {
        const st = fstatSync(fd);
        if (!st.isFile() || st.size > MAX_FILE) return empty;
        const bytes = Buffer.alloc(st.size);
        let got = 0;
        while (got < st.size) {
          const n = readSync(fd, bytes, got, st.size - got, got);
          if (n === 0) break;
          got += n;
        }
        const text = new TextDecoder('utf-8', { fatal: true }).decode(bytes.subarray(0, got));
        return readAccounts(text, hostId) ?? empty;
      } catch {
        return empty;
      } finally {
        closeSync(fd);
      }
    },

    /**
     * Replaces the remembered accounts; with none left the file goes. Throws
     * when the change could not be made durable.
     */
    save({ selected, profiles }) {
      if (profiles.length === 0) {
        try {
          unlinkSync(file);
        } catch (e) {
          if (e.code !== 'ENOENT') throw e;
        }
        syncFolder();
        return;
      }
      const text = JSON.stringify({ version: 1, hostId, selected, profiles });
      const temp = join(directory, `${ACCOUNTS_FILE}.${randomBytes(8).toString('hex')}.tmp`);
      const fd = openSync(temp, constants.O_WRONLY | constants.O_CREAT | constants.O_EXCL | constants.O_NOFOLLOW, 0o600);
      try {
        try {
          writeSync(fd, text);
          fsyncSync(fd);
        } finally {
          closeSync(fd);
        }
        renameSync(temp, file);
      } catch (e) {
        try {
          unlinkSync(temp);
        } catch {
          /* already gone */
        }
        throw e;
      }
      syncFolder();
    },
  };
}
