import type { Language } from '../../base';
import type { Writer } from '../../writer';
import type { ContributionList } from '../list-contributions';
import type { PublicationReview } from '../review';
import { ContributionListView } from './contribution-list';
import { ReviewView } from './review-view';
import { useContributions } from './use-contributions';

/** The opinions of a version read in the history panel. */
export function VersionOpinions({ language, review }: { language: Language; review: PublicationReview | null }) {
  return <ReviewView language={language} review={review ?? undefined} computing={false} failed={review === null} />;
}

/** Props of {@link HistoryContributions}. */
export interface HistoryContributionsProps {
  readonly language: Language;
  readonly writer: Writer;
  readonly sceneId: string | null;
  /** The version read, or null for the present contributions. */
  readonly version: unknown | null;
  readonly contributions: ContributionList | null;
}

function PresentContributions({ language, writer, sceneId }: Omit<HistoryContributionsProps, 'version' | 'contributions'>) {
  const present = useContributions(writer);
  return (
    <ContributionListView
      language={language}
      list={present.value}
      computing={present.computing}
      failed={present.failed}
      onRetry={present.retry}
      sceneId={sceneId}
    />
  );
}

/** The contributions of the chosen scene: at the version read, or today when none is. */
export function HistoryContributions(props: HistoryContributionsProps) {
  if (props.version === null) return <PresentContributions language={props.language} writer={props.writer} sceneId={props.sceneId} />;
  return <ContributionListView language={props.language} list={props.contributions ?? undefined} computing={false} failed={props.contributions === null} sceneId={props.sceneId} moment />;
}
