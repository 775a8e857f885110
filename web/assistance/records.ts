/** The records the assistance host answers with, checked strictly: exact members, bounded sizes. */
import { isPlainObject } from '../base';
import { AssistanceCode, refuse } from './errors';
import { AssistanceLimit } from './limits';
import { isLabel, isModelId, isProfileId, isSessionToken, isTextOf } from './text-rules';

/** State of the account connection. */
export type Phase = 'disconnected' | 'authorizing' | 'connected' | 'identity-only';
/** Whether the sign-in can be, or is, remembered on the device. */
export type Retention = 'available' | 'remembered' | 'unavailable' | 'failed';

/** A model that may be asked. */
export interface AssistanceModel {
  readonly id: string;
  readonly name: string;
}

/** An account known to the assistance host. */
export interface AssistanceProfile {
  readonly id: string;
  readonly label: string;
  readonly phase: Phase;
}

/** The answer of "connection" (and of "select"). */
export interface ConnectionRecord {
  readonly phase: Phase;
  readonly csrf: string;
  readonly account: string;
  readonly models: readonly AssistanceModel[];
  readonly retention?: Retention;
  readonly profiles?: readonly AssistanceProfile[];
  readonly profileId?: string;
}

/** The provider's account-authorization host: the only host a sign-in address may name. */
export const AUTHORIZATION_HOST = 'auth.openai.com';
/** The path of every authorization address. */
export const AUTHORIZATION_PATH = '/api/accounts/authorize';
/** The address without its query, as the desktop host hands it to the page. */
export const BARE_AUTHORIZATION_URL = `https://${AUTHORIZATION_HOST}${AUTHORIZATION_PATH}`;

const PHASES: readonly string[] = ['disconnected', 'authorizing', 'connected', 'identity-only'];
const RETENTIONS: readonly string[] = ['available', 'remembered', 'unavailable', 'failed'];
const REQUIRED = ['phase', 'csrf', 'models', 'account'];
const OPTIONAL = ['retention', 'profiles', 'profileId'];

const invalid = (): never => refuse(AssistanceCode.hostInvalid);

function exactKeys(value: Record<string, unknown>, keys: readonly string[]): boolean {
  const own = Object.keys(value);
  return own.length === keys.length && keys.every((k) => Object.hasOwn(value, k));
}

function readModels(value: unknown): AssistanceModel[] {
  if (!Array.isArray(value) || value.length > AssistanceLimit.models) invalid();
  const ids = new Set<string>();
  return (value as unknown[]).map((m) => {
    if (!isPlainObject(m) || !exactKeys(m, ['id', 'name']) || !isModelId(m.id) || !isLabel(m.name) || ids.has(m.id)) invalid();
    const model = m as { id: string; name: string };
    ids.add(model.id);
    return Object.freeze({ id: model.id, name: model.name });
  });
}

function readProfiles(value: unknown): AssistanceProfile[] {
  if (!Array.isArray(value) || value.length > AssistanceLimit.profiles) invalid();
  const ids = new Set<string>();
  return (value as unknown[]).map((p) => {
    if (!isPlainObject(p) || !exactKeys(p, ['id', 'label', 'phase'])) invalid();
    const profile = p as { id: unknown; label: unknown; phase: unknown };
    if (!isProfileId(profile.id) || !isLabel(profile.label) || !PHASES.includes(profile.phase as string) || ids.has(profile.id)) invalid();
    ids.add(profile.id as string);
    return Object.freeze({ id: profile.id as string, label: profile.label as string, phase: profile.phase as Phase });
  });
}

/**
 * Reads the answer of "connection" or "select": the record, or null for the object that says no
 * assistance is offered (`{"available": false}`). Anything else fails with `MIRL_ASSISTANCE_HOST_INVALID`.
 */
export function readConnectionRecord(value: unknown): ConnectionRecord | null {
  if (!isPlainObject(value)) return invalid();
  if (exactKeys(value, ['available']) && value.available === false) return null;
  const keys = Object.keys(value);
  if (!REQUIRED.every((k) => Object.hasOwn(value, k)) || !keys.every((k) => REQUIRED.includes(k) || OPTIONAL.includes(k))) invalid();
  const { phase, csrf, account, retention } = value;
  if (!PHASES.includes(phase as string) || !isSessionToken(csrf) || !isLabel(account)) invalid();
  if (Object.hasOwn(value, 'retention') && !RETENTIONS.includes(retention as string)) invalid();
  const models = readModels(value.models);
  const record: { -readonly [K in keyof ConnectionRecord]: ConnectionRecord[K] } = {
    phase: phase as Phase,
    csrf: csrf as string,
    account: account as string,
    models: Object.freeze(models),
  };
  if (Object.hasOwn(value, 'retention')) record.retention = retention as Retention;
  if (Object.hasOwn(value, 'profiles')) record.profiles = Object.freeze(readProfiles(value.profiles));
  if (Object.hasOwn(value, 'profileId')) {
    // A selected account names one of the listed ones; without a list it names nothing.
    if (!record.profiles || !record.profiles.some((p) => p.id === value.profileId)) invalid();
    record.profileId = value.profileId as string;
  }
  return Object.freeze(record);
}

/**
 * Reads the answer of "connect": its one member `url`, an https address on the provider's
 * authorization host (written without port or user part), at the authorization path, without
 * fragment. Fails with `MIRL_ASSISTANCE_HOST_INVALID`.
 */
export function readAuthorizationRecord(value: unknown): string {
  if (!isPlainObject(value) || !exactKeys(value, ['url'])) return invalid();
  const text = value.url;
  if (!isTextOf(text, AssistanceLimit.authorizationUrl) || text.includes('#')) return invalid();
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return invalid();
  }
  // The parser drops a default port and lower-cases the host: the written authority must be the bare host.
  const authority = /^https:\/\/([^/?#\\]*)/.exec(text)?.[1];
  if (
    url.protocol !== 'https:' ||
    authority !== AUTHORIZATION_HOST ||
    url.hostname !== AUTHORIZATION_HOST ||
    url.port !== '' ||
    url.username !== '' ||
    url.password !== '' ||
    url.pathname !== AUTHORIZATION_PATH ||
    !text.startsWith(BARE_AUTHORIZATION_URL) ||
    !['', '?'].includes(text.charAt(BARE_AUTHORIZATION_URL.length))
  ) {
    return invalid();
  }
  return text;
}

/** Reads the answer of "infer": its one member `text`, the model's reply. */
export function readInferenceRecord(value: unknown): string {
  if (!isPlainObject(value) || !exactKeys(value, ['text'])) return invalid();
  if (typeof value.text !== 'string') return invalid();
  if (value.text.length > AssistanceLimit.replyText) refuse(AssistanceCode.limit);
  if (!isTextOf(value.text, AssistanceLimit.replyText)) return invalid();
  return value.text;
}
