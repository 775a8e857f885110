// One line per speed goal, each beside the peer it is measured against, printed where it is
// measured and gathered into build/bench/goals.jsonl so the last bench prints them all together.
import { appendFileSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { BUILD } from '../../tests/e2e/lib/paths.mjs';

// A bench bundled into build/bench/ is told the file by its runner: its own path says nothing of the repository.
const FILE = process.env.MIRL_BENCH_GOALS || join(BUILD, 'bench', 'goals.jsonl');

function figure(value, unit) {
  return `${value.toFixed(unit === 'ms' ? 1 : 2)} ${unit}`;
}

/**
 * Records one goal. `measured` and `peer` are { p50, p95 } (or a single number, taken as both);
 * the goal is met when the p95 of `measured` is within `limit`: a ratio to the peer's p50
 * (`{ ratio: 1.5 }`) or an absolute figure (`{ at_most: 16.7 }`). Returns whether it was met.
 */
export function reportGoal({ goal, where, measured, peer, peerName, limit, unit = 'ms' }) {
  const m = typeof measured === 'number' ? { p50: measured, p95: measured } : measured;
  const p = peer === undefined ? undefined : typeof peer === 'number' ? { p50: peer, p95: peer } : peer;
  const bound = limit.ratio !== undefined ? limit.ratio * p.p50 : limit.at_most;
  const met = m.p95 <= bound;
  const row = {
    goal,
    where,
    unit,
    p50: m.p50,
    p95: m.p95,
    peerName: peerName ?? null,
    peerP50: p?.p50 ?? null,
    ratio: p ? m.p95 / p.p50 : null,
    limit: limit.ratio !== undefined ? `≤ ${limit.ratio}× peer` : `≤ ${limit.at_most} ${unit}`,
    met,
  };
  mkdirSync(join(BUILD, 'bench'), { recursive: true });
  appendFileSync(FILE, JSON.stringify(row) + '\n');
  const beside = p ? ` beside ${peerName} ${figure(p.p50, unit)} (${row.ratio.toFixed(2)}×)` : '';
  console.log(`goal: ${goal} [${where}] p50 ${figure(m.p50, unit)} p95 ${figure(m.p95, unit)}${beside}, goal ${row.limit}: ${met ? 'met' : 'NOT MET'}`);
  return met;
}

/** The file the goals of this bench run are gathered in. */
export const GOALS_FILE = FILE;
