#!/usr/bin/env bash
# The work model on a work at its limits.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
mkdir -p "$ROOT/build/bench"
cd "$ROOT/web"
npx esbuild ../bench/model-bench.ts --bundle --platform=node --format=esm --log-level=warning --outfile="$ROOT/build/bench/model-bench.mjs"
node "$ROOT/build/bench/model-bench.mjs"
