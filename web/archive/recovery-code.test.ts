import { copyFileKind } from './copy-file';
import { isRecoveryCode, newRecoveryCode, newWorkshopCode, recoveryKeyBytes, workshopKeyBytes } from './recovery-code';

const KEY = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopq'; // 43 characters, last one 'q' = 42 = 0b101010
/** The error message, or the answer when it is a string, else 'accepted'. */
const errorOf = (f: () => unknown) => {
  try {
    const answer = f();
    return typeof answer === 'string' ? answer : 'accepted';
  } catch (e) {
    return (e as Error).message;
  }
};

describe('recovery codes', () => {
  test.each<[string, unknown, string]>([
    ['a canonical code', `MIRLR1.${KEY.slice(0, 42)}A`, 'accepted'],
    ['surrounding spaces and line breaks', ` \n MIRLR1.${KEY.slice(0, 42)}A\t`, 'accepted'],
    ['spare bits set in the last character', `MIRLR1.${KEY.slice(0, 42)}B`, 'MIRL_INVALID_RECOVERY_CODE'],
    ['42 characters', `MIRLR1.${KEY.slice(0, 42)}`, 'MIRL_INVALID_RECOVERY_CODE'],
    ['44 characters', `MIRLR1.${KEY}AA`, 'MIRL_INVALID_RECOVERY_CODE'],
    ['standard base64 characters', `MIRLR1.+/${KEY.slice(2, 42)}A`, 'MIRL_INVALID_RECOVERY_CODE'],
    ['padding', `MIRLR1.${KEY.slice(0, 42)}=`, 'MIRL_INVALID_RECOVERY_CODE'],
    ['a lower-case prefix', `mirlr1.${KEY.slice(0, 42)}A`, 'MIRL_INVALID_RECOVERY_CODE'],
    ['a space inside', `MIRLR1. ${KEY.slice(0, 41)}A`, 'MIRL_INVALID_RECOVERY_CODE'],
    ['the workshop prefix', `MIRLW1.${KEY.slice(0, 42)}A`, 'MIRL_INVALID_RECOVERY_CODE'],
    ['not a string', 42, 'MIRL_INVALID_RECOVERY_CODE'],
  ])('work code: %s', (_name, code, expected) => {
    expect(errorOf(() => recoveryKeyBytes(code))).toBe(expected);
  });

  test('workshop codes follow the same rule with their own prefix and code', () => {
    expect(errorOf(() => workshopKeyBytes(`MIRLW1.${KEY.slice(0, 42)}E`))).toBe('accepted');
    expect(errorOf(() => workshopKeyBytes(`MIRLW1.${KEY.slice(0, 42)}F`))).toBe('MIRL_INVALID_WORKSHOP_CODE');
    expect(errorOf(() => workshopKeyBytes(`MIRLR1.${KEY.slice(0, 42)}A`))).toBe('MIRL_INVALID_WORKSHOP_CODE');
  });

  test('new codes carry 32 fresh random bytes; manifest codes are not trimmed', () => {
    const a = newRecoveryCode();
    expect(a).toMatch(/^MIRLR1\.[A-Za-z0-9_-]{42}[AEIMQUYcgkosw048]$/);
    expect(newWorkshopCode()).toMatch(/^MIRLW1\.[A-Za-z0-9_-]{42}[AEIMQUYcgkosw048]$/);
    expect(a).not.toBe(newRecoveryCode());
    expect(recoveryKeyBytes(a)).toEqual(new Uint8Array(Buffer.from(a.slice(7), 'base64url')));
    expect(isRecoveryCode(a)).toBe(true);
    expect(isRecoveryCode(` ${a}`)).toBe(false);
  });
});

describe('copyFileKind', () => {
  const head = (text: string) => new TextEncoder().encode(text);
  test.each<[string, string, number, string]>([
    ['a workshop', 'MIRLWS1\n', 1000, 'workshop'],
    ['a workshop of 134,217,728 bytes', 'MIRLWS1\n', 134_217_728, 'workshop'],
    ['a work archive', 'MIRLPK2\n', 1000, 'work'],
    ['a format 1 work archive', 'MIRLPK1\n', 1000, 'work'],
    ['a work archive of 33,554,432 bytes', 'MIRLPK2\n', 33_554_432, 'work'],
    ['a work archive one byte larger', 'MIRLPK2\n', 33_554_433, 'MIRL_ARCHIVE_TOO_LARGE'],
    ['any file above 134,217,728 bytes', 'MIRLPK2\n', 134_217_729, 'MIRL_WORKSHOP_TOO_LARGE'],
    ['a magic without its line feed', 'MIRLPK2\r', 1000, 'MIRL_INVALID_ARCHIVE'],
    ['a file shorter than a magic', 'MIRL', 4, 'MIRL_INVALID_ARCHIVE'],
    ['a text file', '# Titre\n', 1000, 'MIRL_INVALID_ARCHIVE'],
  ])('%s', (_name, start, size, expected) => {
    expect(errorOf(() => copyFileKind(head(start), size))).toBe(expected);
  });
});
