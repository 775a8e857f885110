#!/usr/bin/env bash
# The workspace in the desktop webview: start-up to a drawn work, save and typing latency.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cmake --build "$ROOT/build" --target mirl-test >/dev/null
node "$ROOT/bench/workspace-desktop.mjs"
