/** The text language buttons, also shown in the work details panel. */
import { LANGUAGES, type Language } from '../base';
import { setDetails } from '../model';
import type { PanelContext } from '../shell';
import { refusalText } from './failures';
import { planTexts } from './texts';

/** The "Langue du texte" group: the work's language, or the interface language when it has none. */
export function TextLanguageGroup(props: { ctx: PanelContext }) {
  const { ctx } = props;
  const language = ctx.prefs.language;
  const t = planTexts(language);
  const current = ctx.work.details?.language ?? language;
  const choose = (value: Language) => {
    try {
      setDetails(ctx.writer.doc, { language: value });
    } catch (error) {
      ctx.showNotice((l) => refusalText(error, l, planTexts(l).keepActiveAndUnique));
    }
  };
  return (
    <section class="plan-language" aria-label={t.languageGroup}>
      <h4>{t.languageGroup}</h4>
      <div class="plan-choice" role="group" aria-label={t.languageGroup}>
        {LANGUAGES.map((value) => (
          <button type="button" key={value} lang={value} aria-pressed={value === current} onClick={() => choose(value)}>
            {t.languageNames[value]}
          </button>
        ))}
      </div>
    </section>
  );
}
