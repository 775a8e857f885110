/** The join panel: entering a received invitation, or reading it from a QR image, to join a work. */
import { useEffect, useRef, useState } from 'preact/hooks';
import { useChanges } from '../base';
import type { PanelContext } from '../shell';
import { panelTexts } from './panel-texts';
import { platformQr, QR_IMAGE_TYPES, qrReadingAvailable, readInvitationImage, type QrPlatform } from './qr-reading';
import { pairingFailureText } from './sync-panel';
import { syncTexts } from './texts';
import { useAction } from './use-action';

/** Joining a shared work; `qr` stands in for the platform's QR reading. */
export function JoinPanel(props: { ctx: PanelContext; qr?: QrPlatform }) {
  const { library, prefs } = props.ctx;
  const qr = props.qr ?? platformQr;
  useChanges(library);
  const language = prefs.language;
  const t = panelTexts(language).join;
  const [code, setCode] = useState('');
  const [qrAvailable, setQrAvailable] = useState<boolean | null>(null);
  const [reading, setReading] = useState(false);
  const [qrRefused, setQrRefused] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  // Each choice, and each keystroke in the code, makes the result of an earlier reading stale.
  const serial = useRef(0);
  const action = useAction(() => library.activeId);
  const canPair = library.canPair === true;

  useEffect(() => {
    let live = true;
    void qrReadingAvailable(qr).then((available) => live && setQrAvailable(available));
    return () => {
      live = false;
      serial.current++;
    };
  }, [qr]);

  const choose = (input: HTMLInputElement) => {
    const file = input.files?.[0];
    input.value = '';
    const mine = ++serial.current;
    if (!file) {
      setReading(false);
      return;
    }
    setReading(true);
    setQrRefused(false);
    readInvitationImage(file, qr).then(
      (invitation) => {
        if (mine !== serial.current) return;
        setReading(false);
        setCode(invitation);
      },
      () => {
        if (mine !== serial.current) return;
        setReading(false);
        setQrRefused(true);
      },
    );
  };

  const join = () => {
    if (code.trim() === '' || reading || !canPair) return;
    const invitation = code;
    const started = action.start(
      () => library.join!(invitation),
      // The joined work opens in a new workspace.
      () => undefined,
      (error) => setFailure(pairingFailureText(error, language)),
    );
    if (started) setFailure(null);
  };

  const locked = action.running || library.busy;
  return (
    <div class="join-panel">
      <p class="sync-intro">{t.intro}</p>
      {!canPair && <p class="sync-unavailable">{syncTexts(language).unavailable}</p>}
      <section class="join-section" aria-labelledby="join-heading">
        <h3 id="join-heading">{t.heading}</h3>
        <p class="join-note">{t.note}</p>
        {action.running && (
          <p class="sync-busy" role="status">
            {t.searching}
          </p>
        )}
        {failure && (
          <p class="sync-failure" role="alert">
            {failure}
          </p>
        )}
        <form
          class="join-form"
          onSubmit={(e) => {
            e.preventDefault();
            join();
          }}
        >
          {qrAvailable === false && <p class="qr-unavailable">{t.qrUnavailable}</p>}
          {qrAvailable && (
            <details class="qr-fold">
              <summary>{t.qrFold}</summary>
              <label class="qr-field">
                <span>{t.qrField}</span>
                <input
                  type="file"
                  accept={QR_IMAGE_TYPES.join(',')}
                  capture="environment"
                  disabled={locked}
                  onChange={(e) => choose(e.currentTarget)}
                />
              </label>
              <p class="qr-note">{t.qrNote}</p>
              {qrRefused && (
                <p class="sync-failure" role="alert">
                  {t.qrRefused}
                </p>
              )}
            </details>
          )}
          <label class="join-code">
            <span>{t.codeLabel}</span>
            <textarea
              rows={3}
              value={code}
              spellcheck={false}
              autocomplete="off"
              autocapitalize="off"
              autocorrect="off"
              disabled={locked}
              onInput={(e) => {
                serial.current++;
                setReading(false);
                setCode(e.currentTarget.value);
              }}
            />
          </label>
          <button type="submit" class="join-submit" disabled={code.trim() === '' || reading || !canPair || locked}>
            {t.submit}
          </button>
        </form>
      </section>
    </div>
  );
}
