/** The sync panel: inviting a device or a coauthor, this device's connection, and how exchanges work. */
import { useState } from 'preact/hooks';
import { useChanges, type Language } from '../base';
import { capacityMessage } from '../model';
import type { PanelContext } from '../shell';
import { isAbort } from './errors';
import { InvitationQr } from './invitation-qr-view';
import { panelTexts } from './panel-texts';
import { SyncStateSection } from './sync-state';
import { useAction } from './use-action';

type Busy = 'invite' | 'group' | 'disconnect' | 'copy';

/** The failure an action of the pairing panels shows: the capacity text, or the connection text. */
export function pairingFailureText(error: unknown, language: Language): string | null {
  if (isAbort(error)) return null;
  return capacityMessage(error, language, 'pairing') ?? panelTexts(language).failed;
}

/** Everything the sync panel shows for the open work, in order. */
export function SyncPanel(props: { ctx: PanelContext }) {
  const { ctx } = props;
  const { library, prefs } = ctx;
  useChanges(library);
  const language = prefs.language;
  const t = panelTexts(language);
  const [invitation, setInvitation] = useState<string | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [busy, setBusy] = useState<Busy | null>(null);
  const [step, setStep] = useState<'group' | 'disconnect' | null>(null);
  const [copied, setCopied] = useState(false);
  const action = useAction(() => library.activeId);
  const canPair = library.canPair === true;
  const locked = action.running || library.busy;

  const run = <T,>(kind: Busy, task: () => Promise<T>, done: (value: T) => void) => {
    const started = action.start(
      task,
      (value) => {
        setBusy(null);
        done(value);
      },
      (error) => {
        setBusy(null);
        setFailure(pairingFailureText(error, language));
      },
    );
    if (started) {
      setBusy(kind);
      setFailure(null);
    }
  };

  const invite = (newGroup: boolean) =>
    run(newGroup ? 'group' : 'invite', () => library.enableSync!(newGroup), (text) => {
      setStep(null);
      setCopied(false);
      setInvitation(text);
    });
  const disconnect = () =>
    run('disconnect', () => library.disconnectSync!(), () => {
      setStep(null);
      setInvitation(null);
    });
  const copy = (text: string) => run('copy', () => navigator.clipboard.writeText(text), () => setCopied(true));

  return (
    <div class="sync-panel">
      <p class="sync-intro">{t.invite.intro}</p>
      <SyncStateSection ctx={ctx} />
      {(busy === 'invite' || busy === 'group') && (
        <p class="sync-busy" role="status">
          {t.invite.preparing}
        </p>
      )}
      {failure && (
        <p class="sync-failure" role="alert">
          {failure}
        </p>
      )}
      <section class="invite-section" aria-labelledby="invite-heading">
        <h3 id="invite-heading">{t.invite.heading}</h3>
        <button type="button" class="invite-create" disabled={!canPair || locked} onClick={() => invite(false)}>
          {t.invite.create}
        </button>
        {invitation && (
          <div class="invitation">
            <InvitationQr invitation={invitation} label={t.invite.qrLabel} />
            <label class="invitation-code">
              <span>{t.invite.codeLabel}</span>
              <textarea rows={4} readOnly value={invitation} spellcheck={false} onFocus={(e) => e.currentTarget.select()} />
            </label>
            <button type="button" class="invitation-copy" disabled={locked} onClick={() => copy(invitation)}>
              {copied ? t.invite.copied : t.invite.copy}
            </button>
            <p class="invitation-warning">{t.invite.warning}</p>
          </div>
        )}
      </section>
      {library.linked && (
        <section class="connection-section" aria-labelledby="connection-heading">
          <h3 id="connection-heading">{t.connection.heading}</h3>
          {step === 'group' ? (
            <div
              class="inline-action new-group-confirm"
              onKeyDown={(e) => {
                if (e.key !== 'Escape') return;
                e.stopPropagation();
                setStep(null);
              }}
            >
              <p>{t.connection.newGroupWarning}</p>
              <div class="sync-actions">
                <button type="button" disabled={!canPair || locked} onClick={() => invite(true)}>
                  {t.connection.confirmNewGroup}
                </button>
                <button type="button" disabled={locked} onClick={() => setStep(null)}>
                  {t.connection.cancel}
                </button>
              </div>
            </div>
          ) : (
            <button type="button" class="new-group" disabled={!canPair || locked} onClick={() => setStep('group')}>
              {t.connection.newGroup}
            </button>
          )}
          {step === 'disconnect' ? (
            <div class="disconnect-device">
              <p>{t.connection.disconnectWarning}</p>
              <div class="sync-actions">
                <button type="button" class="danger" disabled={locked} onClick={disconnect}>
                  {t.connection.disconnect}
                </button>
                <button type="button" disabled={locked} onClick={() => setStep(null)}>
                  {t.connection.cancel}
                </button>
              </div>
            </div>
          ) : (
            <button type="button" class="disconnect" disabled={locked} onClick={() => setStep('disconnect')}>
              {t.connection.disconnect}
            </button>
          )}
        </section>
      )}
      {library.linked && (
        <section class="separate-section">
          <button type="button" class="open-separate" disabled={locked} onClick={() => ctx.openPanel('separate')}>
            {t.separate.button}
          </button>
        </section>
      )}
      <ExchangeExplanation language={language} />
    </div>
  );
}

/** The fold that says how exchanges work. */
export function ExchangeExplanation(props: { language: Language }) {
  const t = panelTexts(props.language).explanation;
  return (
    <details class="sync-explanation">
      <summary>{t.fold}</summary>
      <p>{t.relay}</p>
      <p>{t.first}</p>
    </details>
  );
}
