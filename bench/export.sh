#!/usr/bin/env bash
# Document export at the manuscript's limits, beside pandoc.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
mkdir -p "$ROOT/build/bench"
cd "$ROOT/web"
npx esbuild ../bench/export-bench.ts --bundle --platform=node --format=esm --log-level=warning --outfile="$ROOT/build/bench/export-bench.mjs"
node --max-old-space-size=4096 "$ROOT/build/bench/export-bench.mjs"
