/** The request form's fields, kept while the author goes back and forth between form and preview. */
import type { Language } from '../base';
import type { Task } from './request-record';
import { instructionAfterLanguageChange, TASK_TEXTS } from './tasks';

/** What the form holds. */
export interface FormState {
  readonly task: Task;
  readonly instruction: string;
  /** The language the answer is asked in. */
  readonly language: Language;
  /** The open scene whole, or the editor's selection in it. */
  readonly scope: 'scene' | 'selection';
  /** Edits may target the open scene's part. */
  readonly writable: boolean;
  /** Other scenes sent whole and read-only. */
  readonly scenes: readonly string[];
  /** Cards sent whole and read-only. */
  readonly cards: readonly string[];
}

/** A fresh form in the interface language. */
export function initialForm(language: Language): FormState {
  return { task: 'language', instruction: TASK_TEXTS[language].language.instruction, language, scope: 'scene', writable: true, scenes: [], cards: [] };
}

/** Choosing a task puts its default instruction in the field. */
export function withTask(form: FormState, task: Task, interfaceLanguage: Language): FormState {
  return { ...form, task, instruction: TASK_TEXTS[interfaceLanguage][task].instruction };
}

/** After a change of the interface language: the default instruction follows, the author's own text stays. */
export function afterLanguageChange(form: FormState, from: Language, to: Language): FormState {
  const instruction = instructionAfterLanguageChange(form.task, form.instruction, from, to);
  const language = form.language === from ? to : form.language;
  return instruction === form.instruction && language === form.language ? form : { ...form, instruction, language };
}
