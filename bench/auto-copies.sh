#!/usr/bin/env bash
# One automatic copy of a large work in the desktop webview: its steps, the host's write, and typing meanwhile.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cmake --build "$ROOT/build" --target mirl-test >/dev/null
node "$ROOT/bench/auto-copies-desktop.mjs"
