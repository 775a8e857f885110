#!/usr/bin/env bash
# The work model on a work at its limits.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
node "$ROOT/bench/lib/run-ts.mjs" "$ROOT/bench/model-bench.ts"
