/** What the name dialog says when the plan refuses a name. */
import type { LocalText } from '../base';
import { capacityMessage, ErrorCode, ModelMessage } from '../model';
import { planTexts } from './texts';

/** What a plan name request names. */
export type NamedKind = 'chapter' | 'episode' | 'season' | 'scene';

const BLANK = { chapter: 'chapterTitleBlank', episode: 'episodeTitleBlank', season: 'seasonTitleBlank', scene: 'sceneTitleBlank' } as const;
const TAKEN = { chapter: 'chapterTitleTaken', episode: 'episodeTitleTaken', season: 'seasonTitleTaken', scene: null } as const;

/**
 * The refusal text of a name request for a `kind`: the "change" capacity message, or what is
 * wrong with the title (blank, already taken, the season limit); null for any other refusal,
 * which keeps the dialog's general text. `taken` says whether another item already has the
 * trimmed title, `full` whether the series holds its last season.
 */
export function nameRefusal(
  kind: NamedKind,
  situation: { taken?(title: string): boolean; full?(): boolean } = {},
): (error: unknown, value: string) => LocalText | null {
  return (error, value) => {
    const message = error instanceof Error ? error.message : '';
    if (message === ErrorCode.workCapacity) return (l) => capacityMessage(error, l, 'change') ?? '';
    const known = message === ModelMessage.uniqueChapterTitle || message === ModelMessage.chooseSceneTitle || message === ErrorCode.invalidSeason;
    if (!known) return null;
    const title = value.trim();
    if (title === '') return (l) => planTexts(l)[BLANK[kind]];
    const taken = TAKEN[kind];
    if (taken && situation.taken?.(title)) return (l) => planTexts(l)[taken];
    if (kind === 'season' && situation.full?.()) return (l) => planTexts(l).seasonLimit;
    return null;
  };
}
