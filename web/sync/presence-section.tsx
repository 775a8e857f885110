/** The "Live" view of the collaboration panel: sharing one's presence, and who is present. */
import { useState } from 'preact/hooks';
import { useChanges } from '../base';
import type { PanelContext } from '../shell';
import { panelTexts } from './panel-texts';
import { clientHex, displayedName } from './presence-state';
import { usePresenceName } from './presence-name';

/** The presence section: the name, the share or stop button, and the list of people present. */
export function PresenceSection(props: { ctx: PanelContext }) {
  const { library, prefs } = props.ctx;
  useChanges(library);
  const t = panelTexts(prefs.language).presence;
  const [name, setName] = usePresenceName();
  const [refused, setRefused] = useState(false);
  const presence = library.presence ?? null;
  const participants = presence?.participants ?? [];
  const share = () => {
    if (!presence) return;
    try {
      presence.enable(name);
      setRefused(false);
    } catch {
      setRefused(true);
    }
  };
  return (
    <section class="presence-section" aria-labelledby="presence-heading">
      <h3 id="presence-heading">{t.heading}</h3>
      <p class="presence-note">{t.note}</p>
      {!presence ? (
        <p class="presence-unshared">{t.unshared}</p>
      ) : (
        <>
          <label class="presence-name">
            <span>{t.nameLabel}</span>
            <input type="text" maxLength={48} autocomplete="off" value={name} onInput={(e) => setName(e.currentTarget.value)} />
          </label>
          {presence.sharing ? (
            <button type="button" class="presence-stop" onClick={() => presence.disable()}>
              {t.stop}
            </button>
          ) : (
            <button type="button" class="presence-share" disabled={name.trim() === ''} onClick={share}>
              {t.share}
            </button>
          )}
          {refused && (
            <p class="sync-failure" role="alert">
              {t.refused}
            </p>
          )}
          <h4 class="presence-list-heading">{t.list}</h4>
          <ul class="presence-list">
            {participants.map((p) => (
              <li key={p.id} class={p.own ? 'own' : undefined}>
                <span class="presence-person">
                  {displayedName(p.name)}
                  {p.own ? t.you : ''}
                </span>
                {' · '}
                <small class="presence-connection">
                  {t.connection} {clientHex(p.id)}
                </small>
              </li>
            ))}
          </ul>
          {presence.sharing && !participants.some((p) => !p.own) && <p class="presence-alone">{t.alone}</p>}
        </>
      )}
    </section>
  );
}
