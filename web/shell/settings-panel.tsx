/** The workshop settings and the privacy note. */
import { FOCUS_MODES, LANGUAGES, MEASURES, WRITING_FORMATS, type FocusMode, type Language, type Measure, type WritingFormat } from '../base';
import { THEMES, type Preferences, type Theme } from './preferences';
import { shellTexts } from './texts';

interface GroupProps<T extends string | number> {
  label: string;
  values: readonly T[];
  names: Record<string, string>;
  current: T;
  onPick(value: T): void;
}

function ChoiceGroup<T extends string | number>({ label, values, names, current, onPick }: GroupProps<T>) {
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
    </div>
  );
}
