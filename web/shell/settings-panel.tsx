/** The workshop settings and the privacy note. */
import { FOCUS_MODES, LANGUAGES, MEASURES, WRITING_FORMATS, type FocusMode, type Language, type Measure, type WritingFormat } from '../base';
import { isPackaged } from '../host';
import { THEMES, type Preferences, type Theme } from './preferences';
import { SHORTCUTS, shellTexts } from './texts';
import { KeyProtectionNote } from './key-protection-note';

interface GroupProps<T extends string | number> {
  label: string;
  values: readonly T[];
  names: Record<string, string>;
  current: T;
  onPick(value: T): void;
  note?: string;
}

function ChoiceGroup<T extends string | number>({ label, values, names, current, onPick, note }: GroupProps<T>) {
  return (
    <fieldset class="setting-group">
      <legend>{label}</legend>
      <div class="setting-choices">
        {values.map((v) => (
          <button type="button" key={String(v)} aria-pressed={v === current} onClick={() => onPick(v)}>
            {names[String(v)]}
          </button>
        ))}
      </div>
      {note && <p class="setting-note">{note}</p>}
    </fieldset>
  );
}

/** Five groups of choices that apply at once. */
export function SettingsPanel(props: {
  prefs: Preferences;
  onChange(next: Preferences): void;
  openPrivacy(): void;
}) {
  const { prefs, onChange } = props;
  const t = shellTexts(prefs.language);
  const set = <K extends keyof Preferences>(key: K) => (value: Preferences[K]) => onChange({ ...prefs, [key]: value });
  return (
    <div class="settings-panel">
      <ChoiceGroup<Theme>
        label={t.appearance}
        values={THEMES}
        names={t.themeNames}
        current={prefs.theme}
        onPick={set('theme')}
      />
      <ChoiceGroup<Language>
        label={t.menuLanguage}
        values={LANGUAGES}
        names={{ fr: 'Français', en: 'English' }}
        current={prefs.language}
        onPick={set('language')}
      />
      <ChoiceGroup<WritingFormat>
        label={t.writingPresentation}
        values={WRITING_FORMATS}
        names={t.formatNames}
        current={prefs.format}
        onPick={set('format')}
      />
      <ChoiceGroup<FocusMode>
        label={t.focus}
        values={FOCUS_MODES}
        names={t.focusNames}
        current={prefs.focus}
        onPick={set('focus')}
      />
      <ChoiceGroup<Measure>
        label={t.textWidth}
        values={MEASURES}
        names={t.measureNames}
        current={prefs.measure}
        onPick={set('measure')}
      />
      <ChoiceGroup<'off' | 'on'>
        label={t.typography}
        values={['off', 'on']}
        names={t.typographyNames}
        current={prefs.frenchSpacing ? 'on' : 'off'}
        onPick={(v) => onChange({ ...prefs, frenchSpacing: v === 'on' })}
        note={t.typographyNote}
      />
      <section class="setting-group shortcuts" aria-labelledby="settings-shortcuts">
        <h4 id="settings-shortcuts">{t.shortcuts}</h4>
        <dl>
          {SHORTCUTS.filter((name) => name !== 'fullscreen' || isPackaged()).map((name) => {
            const [label, keys] = t.shortcutList[name];
            return (
              <div key={name} class="shortcut">
                <dt>{label}</dt>
                <dd>
                  {keys.map((k, i) => (
                    <span key={k}>
                      {i > 0 && ' + '}
                      <kbd>{k}</kbd>
                    </span>
                  ))}
                </dd>
              </div>
            );
          })}
        </dl>
      </section>
      <button type="button" class="privacy-link" onClick={props.openPrivacy}>
        {t.privacyButton}
      </button>
    </div>
  );
}

/** Where the author's text goes, in two paragraphs. */
export function PrivacyPanel({ language }: { language: Language }) {
  const t = shellTexts(language);
  return (
    <div class="privacy-panel">
      <p>{t.privacy1}</p>
      <p>{t.privacy2}</p>
      <KeyProtectionNote language={language} />
    </div>
  );
}
