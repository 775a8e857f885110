/** The records' panels: history, contributions, review, genesis and the recovery reader. */
import { ComparisonView } from '../../compare';
import { HistoryPanel } from '../../history';
import {
  GenesisPanel,
  HistoryContributions,
  RecoveryReaderControl,
  ReviewPanel,
  SceneContributions,
  VersionOpinions,
  WorkContributions,
} from '../../records/panels';
import type { PanelTable } from '../contract';
import { revealPassage } from './reveal';

/** The content of the records' panels. */
export const RECORDS_PANELS: PanelTable = {
  timeline: (ctx) => (
    <HistoryPanel
      writer={ctx.writer}
      language={ctx.prefs.language}
      sceneId={ctx.sceneId}
      showNotice={ctx.showNotice}
      // Another scene of the reading starts a fresh comparison.
      renderComparison={(input) => <ComparisonView key={input.sceneId} before={input.versionText} after={input.currentText} language={ctx.prefs.language} />}
      renderOpinions={(publication) => <VersionOpinions language={ctx.prefs.language} review={publication} />}
      renderContributions={(input) => (
        <HistoryContributions language={ctx.prefs.language} writer={ctx.writer} sceneId={input.sceneId} version={input.version} contributions={input.contributions} />
      )}
    />
  ),
  sceneContributions: (ctx) => <SceneContributions ctx={ctx} reveal={revealPassage(ctx)} />,
  workContributions: (ctx) => <WorkContributions ctx={ctx} reveal={revealPassage(ctx)} />,
  review: (ctx) => <ReviewPanel ctx={ctx} />,
  genesis: (ctx) => <GenesisPanel language={ctx.prefs.language} prepare={() => ctx.library.exportGenesis()} writer={ctx.writer} />,
  reader: (ctx) => <RecoveryReaderControl language={ctx.prefs.language} />,
};
