#!/usr/bin/env bash
# The work model on a work at its limits: in Node, then in Chromium and in the desktop webview.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
node "$ROOT/bench/lib/run-ts.mjs" "$ROOT/bench/model-bench.ts"
cmake --build "$ROOT/build" --target mirl-test >/dev/null
node "$ROOT/bench/model-browsers.mjs"
