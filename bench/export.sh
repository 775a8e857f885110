#!/usr/bin/env bash
# Document export at the manuscript's limits, beside pandoc.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
node --max-old-space-size=4096 "$ROOT/bench/lib/run-ts.mjs" "$ROOT/bench/export-bench.ts"
