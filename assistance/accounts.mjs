/**
 * The author's accounts with the provider: the profiles, the one that is
 * selected, the sign-in under way, token refresh, what is remembered on the
 * device, and the connection record that describes all of it.
 */
import { randomUUID } from 'node:crypto';
import { LIMITS, isConnectionRecord } from './contract.mjs';
import { authorizationAddress, exchangeCode, identityClaims, pkcePair, randomText, refreshTokens, sameText } from './oauth.mjs';
import { ACCESS } from './provider.mjs';
import { ProviderError } from './provider-http.mjs';

/** A refusal the HTTP layer turns into a status. */
export class Refusal extends Error {
  /** @param {number} status */
  constructor(status, message) {
    super(message);
    this.status = status;
  }
}

// An attempt the author abandons in the browser does not keep the listener forever.
const ATTEMPT_MS = 10 * 60 * 1000;
// Refreshed ahead of expiry, so a long completion does not start on a token about to lapse.
const EXPIRY_MARGIN_MS = 60 * 1000;
const MODELS_FRESH_MS = 10 * 60 * 1000;
const MAX_CODE = 4096;

/**
 * @param {{
 *   settings: import('./settings.mjs').DEFAULTS,
 *   provider: ReturnType<typeof import('./provider.mjs').createProvider>,
 *   store: ReturnType<typeof import('./storage.mjs').createAccountStore>,
 *   listen: (port: number, handle: (params: URLSearchParams) => Promise<'done' | 'failed'>, returnUrl: string) => { redirectUri: string, stop: () => void },
 *   now?: () => number,
 * }} deps
 */
export function createAccounts({ settings, provider, store, listen, now = Date.now }) {
  /** @type {Map<string, any>} */
  const profiles = new Map();
  let selected = null;
  let csrf = randomUUID();
  let pending = null;
  let rememberBroken = false;
  const canRemember = store.usable();
  const refreshing = new Map();
  const inferences = new Map();

  const remembered = canRemember ? store.load() : { selected: null, profiles: [] };
  for (const p of remembered.profiles) {
    profiles.set(p.id, {
      ...p,
      phase: p.accessToken || p.refreshToken ? 'connected' : 'disconnected',
      models: [],
      modelsAt: 0,
      remembered: true,
    });
  }
  if (profiles.size) {
    selected = remembered.selected ?? profiles.keys().next().value;
  }

  const current = () => (selected ? profiles.get(selected) ?? null : null);

  function persist() {
    if (!canRemember) return;
    const kept = [...profiles.values()].filter((p) => p.remembered);
    const record = kept.map(({ id, label, subject, refreshToken, accessToken, expiresAt }) => ({
      id,
      label,
      subject,
      refreshToken,
      accessToken,
      expiresAt,
    }));
    try {
      store.save({ selected: kept.some((p) => p.id === selected) ? selected : kept[0]?.id ?? null, profiles: record });
      rememberBroken = false;
    } catch {
      rememberBroken = true;
      for (const p of kept) {
        p.remembered = false;
        p.rememberFailed = true;
      }
    }
  }

  function forgetTokens(profile) {
    profile.accessToken = null;
    profile.refreshToken = null;
    profile.expiresAt = null;
    profile.phase = 'disconnected';
    profile.models = [];
  }

  // One refresh per profile at a time: concurrent callers share it, so a
  // rotated refresh token is never spent twice.
  async function accessToken(profile, signal) {
    if (profile.accessToken && (profile.expiresAt === null || profile.expiresAt - EXPIRY_MARGIN_MS > now()))
      return profile.accessToken;
    return renew(profile, signal);
  }

  function renew(profile, signal) {
    if (!profile.refreshToken) {
      forgetTokens(profile);
      persist();
      return Promise.reject(new Refusal(409, 'The account must sign in again.'));
    }
    if (!refreshing.has(profile.id)) {
      const run = (async () => {
        try {
          const tokens = await refreshTokens(settings, profile.refreshToken, signal);
          profile.accessToken = tokens.accessToken;
          profile.refreshToken = tokens.refreshToken ?? profile.refreshToken;
          profile.expiresAt = tokens.expiresAt;
          if (profile.remembered) persist();
          return profile.accessToken;
        } catch (e) {
          // A refused refresh token is spent for good; anything else may pass.
          if (e instanceof ProviderError && (e.status === 400 || e.status === 401)) {
            forgetTokens(profile);
            persist();
            throw new Refusal(409, 'The account must sign in again.');
          }
          throw e;
        } finally {
          refreshing.delete(profile.id);
        }
      })();
      refreshing.set(profile.id, run);
    }
    return refreshing.get(profile.id);
  }

  async function listModels(profile, signal) {
    let token = await accessToken(profile, signal);
    let listed = await provider.listModels(token, signal);
    if (listed.access === ACCESS.expired) {
      token = await renew(profile, signal);
      listed = await provider.listModels(token, signal);
    }
    if (listed.access === ACCESS.expired) {
      forgetTokens(profile);
      persist();
      return;
    }
    profile.phase = listed.access === ACCESS.granted ? 'connected' : 'identity-only';
    profile.models = listed.models;
    profile.modelsAt = now();
  }

  function endAttempt(attempt) {
    if (pending !== attempt) return;
    pending = null;
    clearTimeout(attempt.timer);
    attempt.abort.abort(new Refusal(409, 'The sign-in was cancelled.'));
    attempt.listener.stop();
  }

  async function settleAttempt(attempt, params) {
    if (pending !== attempt || attempt.settling) return 'failed';
    const state = params.get('state');
    const code = params.get('code');
    // Another page cannot finish, or fail, this attempt without its state.
    if (!sameText(state, attempt.state)) return 'failed';
    if (params.has('error') || !code || code.length > MAX_CODE || !/^[\x21-\x7e]+$/.test(code)) {
      endAttempt(attempt);
      return 'failed';
    }
    // The code is spent the moment it is presented: a second callback finds no attempt.
    attempt.settling = true;
    const signal = attempt.abort.signal;
    try {
      const tokens = await exchangeCode(settings, { code, redirectUri: attempt.redirectUri, verifier: attempt.verifier }, signal);
      const { subject, label } = identityClaims(tokens.idToken);
      if (pending !== attempt) return 'failed';
      let profile =
        (subject && [...profiles.values()].find((p) => p.subject === subject)) ||
        (!attempt.newProfile && attempt.target && profiles.get(attempt.target)) ||
        null;
      if (!profile) {
        if (profiles.size >= LIMITS.profiles) throw new Refusal(409, 'Too many accounts.');
        profile = { id: randomText(16), models: [], modelsAt: 0, remembered: false };
        profiles.set(profile.id, profile);
      }
      Object.assign(profile, {
        label,
        subject,
        accessToken: tokens.accessToken,
        refreshToken: tokens.refreshToken,
        expiresAt: tokens.expiresAt,
        phase: 'connected',
        rememberFailed: false,
      });
      selected = profile.id;
      await listModels(profile, signal).catch(() => {});
      if (pending !== attempt) return 'failed';
      profile.remembered = attempt.remember && canRemember;
      persist();
      endAttempt(attempt);
      return profile.phase === 'disconnected' ? 'failed' : 'done';
    } catch {
      endAttempt(attempt);
      return 'failed';
    }
  }

  function retention(profile) {
    if (!canRemember) return 'unavailable';
    if (profile?.remembered) return 'remembered';
    if (profile?.rememberFailed || rememberBroken) return 'failed';
    return 'available';
  }

  return {
    /** The session token every POST of this connection carries. */
    get csrf() {
      return csrf;
    },

    /** The connection record; lists the selected account's models when they are stale. */
    async record(signal) {
      const profile = current();
      if (profile && profile.phase !== 'disconnected' && !pending && now() - profile.modelsAt > MODELS_FRESH_MS) {
        // Without the provider the last known state still stands.
        await listModels(profile, signal).catch(() => {});
      }
      const phase = pending ? 'authorizing' : profile?.phase ?? 'disconnected';
      const record = {
        phase,
        csrf,
        models: phase === 'connected' ? profile.models.map(({ id, name }) => ({ id, name })) : [],
        account: profile?.label ?? 'ChatGPT',
        retention: retention(profile),
      };
      if (profiles.size) {
        record.profiles = [...profiles.values()].map((p) => ({ id: p.id, label: p.label, phase: p.phase }));
        record.profileId = selected;
      }
      if (!isConnectionRecord(record)) throw new Refusal(500, 'The connection record would break the contract.');
      return record;
    },

    /** Starts a sign-in; answers the provider's authorization address. */
    connect({ remember, newProfile }, requestId) {
      if (newProfile && profiles.size >= LIMITS.profiles) throw new Refusal(409, 'Too many accounts.');
      if (pending) endAttempt(pending);
      const { verifier, challenge } = pkcePair();
      const attempt = {
        state: randomText(32),
        verifier,
        remember: remember === true,
        newProfile: newProfile === true,
        target: newProfile ? null : selected,
        requestId,
        abort: new AbortController(),
        settling: false,
      };
      attempt.listener = listen(settings.callbackPort, (params) => settleAttempt(attempt, params), settings.returnUrl);
      attempt.redirectUri = attempt.listener.redirectUri;
      attempt.timer = setTimeout(() => endAttempt(attempt), ATTEMPT_MS);
      attempt.timer.unref?.();
      pending = attempt;
      return authorizationAddress(settings, { redirectUri: attempt.redirectUri, state: attempt.state, challenge });
    },

    /** Cancels the sign-in or completion that `requestId` started; answers whether there was one. */
    cancel(requestId) {
      if (pending?.requestId === requestId) {
        endAttempt(pending);
        return true;
      }
      const inference = inferences.get(requestId);
      if (inference) {
        inference.abort(new Refusal(409, 'The request was cancelled.'));
        return true;
      }
      return false;
    },

    /**
     * Signs the selected account out, or abandons the sign-in under way. The
     * session ends with it. Throws when the provider could not confirm that
     * the access was withdrawn.
     */
    async disconnect(revoke) {
      csrf = randomUUID();
      if (pending) {
        endAttempt(pending);
        return;
      }
      const profile = current();
      if (!profile) return;
      const refreshToken = profile.refreshToken;
      profiles.delete(profile.id);
      selected = profiles.keys().next().value ?? null;
      if (profile.remembered) persist();
      if (refreshToken) await revoke(refreshToken);
    },

    /** Selects a known account. */
    select(profileId) {
      if (!profiles.has(profileId)) throw new Refusal(409, 'Unknown account.');
      selected = profileId;
      if (profiles.get(profileId).remembered) persist();
    },

    /** Runs one completion with the selected account; `requestId` can cancel it. */
    async infer({ model, instructions, input }, requestId) {
      const profile = current();
      if (!profile || profile.phase !== 'connected' || pending) throw new Refusal(409, 'No connected account.');
      if (!profile.models.some((m) => m.id === model)) throw new Refusal(409, 'The model is not offered.');
      const abort = new AbortController();
      inferences.set(requestId, abort);
      try {
        let token = await accessToken(profile, abort.signal);
        try {
          return await provider.complete(token, { model, instructions, input }, abort.signal);
        } catch (e) {
          if (!(e instanceof ProviderError)) throw e;
          if (e.status === 403) {
            profile.phase = 'identity-only';
            throw new Refusal(409, 'The plan may not be used.');
          }
          if (e.status !== 401) throw e;
          token = await renew(profile, abort.signal);
          return await provider.complete(token, { model, instructions, input }, abort.signal);
        }
      } finally {
        inferences.delete(requestId);
      }
    },

    /** Stops every listener and call; the program is ending. */
    close() {
      if (pending) endAttempt(pending);
      for (const abort of inferences.values()) abort.abort();
    },
  };
}
