/** A figure as its median and 95th percentile, or one number taken as both. */
export type Figure = number | { p50: number; p95: number };
/** Records one goal beside its peer and prints it; returns whether it was met. */
export function reportGoal(row: {
  goal: string;
  where: string;
  measured: Figure;
  peer?: Figure;
  peerName?: string;
  limit: { ratio: number } | { at_most: number };
  unit?: string;
}): boolean;
/** The file the goals of this bench run are gathered in. */
export const GOALS_FILE: string;
