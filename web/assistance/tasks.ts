/** The four tasks with their labels and default instructions. */
import type { Language } from '../base';
import type { Task } from './request-record';

interface TaskTexts {
  readonly label: string;
  readonly instruction: string;
}

/** Every task in the order the form offers them. */
export const TASKS: readonly Task[] = ['language', 'plot', 'character', 'draft'];

/** Label and default instruction of each task, by language. */
export const TASK_TEXTS: Readonly<Record<Language, Readonly<Record<Task, TaskTexts>>>> = {
  fr: {
    language: {
      label: 'Relire la langue',
      instruction: 'Relis l’orthographe, la grammaire et la ponctuation. Distingue les erreurs des choix de style et conserve ma voix.',
    },
    plot: {
      label: 'Examiner la narration',
      instruction: 'Examine la progression de l’intrigue et la narration. Signale les incohérences possibles sans les présenter comme des certitudes.',
    },
    character: {
      label: 'Vérifier un personnage',
      instruction:
        'Vérifie la cohérence des comportements avec les fiches de personnage choisies. Distingue les contradictions des interprétations possibles.',
    },
    draft: {
      label: 'Proposer un passage ou un chapitre',
      instruction:
        'Propose un passage ou un chapitre à partir de ma consigne, en respectant le contexte choisi et ma voix. Explique les choix qui demandent ma décision.',
    },
  },
  en: {
    language: {
      label: 'Review the language',
      instruction: 'Review spelling, grammar and punctuation. Distinguish errors from stylistic choices and preserve my voice.',
    },
    plot: {
      label: 'Examine the narrative',
      instruction: 'Examine plot development and narration. Flag possible inconsistencies without presenting them as certainties.',
    },
    character: {
      label: 'Check a character',
      instruction: 'Check behaviour against the chosen character cards. Distinguish contradictions from possible interpretations.',
    },
    draft: {
      label: 'Suggest a passage or chapter',
      instruction: 'Suggest a passage or chapter from my instruction that respects the chosen context and my voice. Explain choices that need my decision.',
    },
  },
};

/** True for one of the four tasks. */
export function isTask(value: unknown): value is Task {
  return typeof value === 'string' && (TASKS as readonly string[]).includes(value);
}

/**
 * The instruction after the interface language changes: the new language's default when the
 * field still holds the old language's default, else the author's own text.
 */
export function instructionAfterLanguageChange(task: Task, instruction: string, from: Language, to: Language): string {
  return instruction === TASK_TEXTS[from][task].instruction ? TASK_TEXTS[to][task].instruction : instruction;
}
