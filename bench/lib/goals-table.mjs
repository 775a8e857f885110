// Prints the goals gathered during this bench run as one table.
import { existsSync, readFileSync } from 'node:fs';
import { GOALS_FILE } from './goals.mjs';

const rows = existsSync(GOALS_FILE)
  ? readFileSync(GOALS_FILE, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line))
  : [];
const f = (v, unit) => (v === null ? '—' : `${v.toFixed(unit === 'ms' ? 1 : 2)} ${unit}`);
console.log(`goals of this run (${rows.length})`);
console.log('| goal | where | p50 | p95 | peer | peer p50 | p95 ÷ peer | goal | |');
console.log('|---|---|---|---|---|---|---|---|---|');
for (const r of rows) {
  const ratio = r.ratio === null ? '—' : `${r.ratio.toFixed(2)}×`;
  console.log(`| ${r.goal} | ${r.where} | ${f(r.p50, r.unit)} | ${f(r.p95, r.unit)} | ${r.peerName ?? '—'} | ${f(r.peerP50, r.unit)} | ${ratio} | ${r.limit} | ${r.met ? 'met' : 'NOT MET'} |`);
}
