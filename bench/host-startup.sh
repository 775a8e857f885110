#!/usr/bin/env bash
# Host cold start and memory, beside a minimal WebKitGTK window.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cmake --build "$ROOT/build" --target bench_minimal_webview mirl-test >/dev/null
node "$ROOT/bench/host-startup.mjs"
