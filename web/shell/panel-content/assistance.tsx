/** The writing assistance panel. */
import { AssistancePanel } from '../../assistance';
import { AllScenesTrashed } from '../../plan';
import type { PanelTable } from '../contract';

/** The content of the assistance panel. */
export const ASSISTANCE_PANELS: PanelTable = {
  assistance: (ctx) => <AssistancePanel ctx={ctx} noScene={<AllScenesTrashed ctx={ctx} />} />,
};
