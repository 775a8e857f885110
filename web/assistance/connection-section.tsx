/** The connection part of the assistant panel: sign-in, accounts, model and its check. */
import { useState } from 'preact/hooks';
import type { ConnectionController, ConnectionState } from './connection-controller';
import { AssistanceLimit } from './limits';
import type { AssistanceProfile } from './records';
import type { AssistanceTexts } from './texts';

/** Props of {@link ConnectionSection}. */
export interface ConnectionSectionProps {
  readonly controller: ConnectionController | null;
  readonly state: ConnectionState | null;
  readonly t: AssistanceTexts;
}

function profileLabel(profile: AssistanceProfile, t: AssistanceTexts): string {
  if (profile.phase === 'disconnected') return profile.label + t.separator + t.signInAgain;
  if (profile.phase === 'identity-only') return profile.label + t.separator + t.planNotAuthorized;
  return profile.label;
}

function retentionText(state: ConnectionState, t: AssistanceTexts): string | null {
  switch (state.retention) {
    case 'remembered':
      return t.remembered;
    case 'unavailable':
      return t.retentionUnavailable;
    case 'failed':
      return t.retentionFailed;
    default:
      return null;
  }
}

/** The heading, the state of the account connection and what can be done from it. */
export function ConnectionSection(props: ConnectionSectionProps) {
  const { controller, state, t } = props;
  const [remember, setRemember] = useState(false);
  const busy = !!state && (state.busy || state.refreshing);
  const record = state?.record ?? null;
  const phase = state?.phase ?? null;
  const native = state?.kind === 'native';

  const rememberBox = (offered: boolean) =>
    offered && (
      <label class="assistance-check">
        <input type="checkbox" checked={remember} disabled={busy} onChange={(e) => setRemember(e.currentTarget.checked)} />
        <span>{t.remember}</span>
      </label>
    );

  let body;
  if (!state || !record) {
    body = (
      <>
        <p class="assistance-note">{t.noConnector}</p>
        {native && state && !state.refreshing && (
          <button type="button" disabled={busy} onClick={() => void controller?.retry()}>
            {t.retry}
          </button>
        )}
      </>
    );
  } else if (phase === 'disconnected') {
    body = (
      <>
        {rememberBox(state.retention === 'available')}
        <button type="button" class="assistance-primary" disabled={busy} onClick={() => void controller?.connect(remember)}>
          {t.continueWith}
        </button>
      </>
    );
  } else if (phase === 'authorizing') {
    body = (
      <>
        <p class="assistance-status" role="status">
          {t.authorizing}
        </p>
        <button type="button" disabled={busy} onClick={() => void controller?.disconnect()}>
          {t.cancelAuthorization}
        </button>
      </>
    );
  } else {
    const profiles = state.profiles;
    const retention = retentionText(state, t);
    const connector = state.connector;
    body = (
      <>
        <p class="assistance-account">{record.account}</p>
        {phase === 'identity-only' && <p class="assistance-note">{t.identityOnly}</p>}
        {profiles.length > 0 && (
          <div class="assistance-profiles" role="group" aria-label={t.accounts}>
            <p class="assistance-label">{t.accounts}</p>
            {profiles.map((p) => (
              <button
                key={p.id}
                type="button"
                aria-pressed={p.id === state.profileId}
                disabled={busy}
                onClick={() => p.id !== state.profileId && void controller?.selectAccount(p.id)}
              >
                {profileLabel(p, t)}
              </button>
            ))}
          </div>
        )}
        {record.profiles !== undefined && (
          <>
            {rememberBox(state.retention === 'available' || state.retention === 'remembered')}
            <button type="button" disabled={busy || profiles.length >= AssistanceLimit.profiles} onClick={() => void controller?.addAccount(remember)}>
              {t.addAccount}
            </button>
          </>
        )}
        {retention && <p class="assistance-note">{retention}</p>}
        {connector && (
          <div class="assistance-model">
            <label class="assistance-field">
              <span>{t.model}</span>
              <select value={state.model ?? ''} disabled={busy || state.verification === 'checking'} onChange={(e) => controller?.chooseModel(e.currentTarget.value)}>
                {connector.models.map((m) => (
                  <option key={m.id} value={m.id}>
                    {m.name}
                  </option>
                ))}
              </select>
            </label>
            <button type="button" disabled={busy || state.verification === 'checking'} onClick={() => void controller?.verify()}>
              {t.verify}
            </button>
            <p class={state.verification === 'failed' ? 'assistance-alert' : 'assistance-status'} role="status">
              {state.verification === 'checking'
                ? t.verifying
                : state.verification === 'connected'
                  ? t.verified
                  : state.verification === 'failed'
                    ? t.verifyFailed
                    : t.verifyNote}
            </p>
          </div>
        )}
        <button type="button" disabled={busy} onClick={() => void controller?.disconnect()}>
          {t.disconnect}
        </button>
      </>
    );
  }

  const failure = state?.revocationUnconfirmed ? t.removalUnconfirmed : state?.failed ? t.failed : null;
  return (
    <section class="assistance-connection" aria-busy={busy ? 'true' : undefined}>
      <h3>{t.provider}</h3>
      {failure && (
        <p class="assistance-alert" role="alert">
          {failure}
        </p>
      )}
      {failure && native && record && (
        <button type="button" disabled={busy} onClick={() => void controller?.retry()}>
          {t.retry}
        </button>
      )}
      {body}
    </section>
  );
}
