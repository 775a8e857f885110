#!/usr/bin/env bash
# Genesis records of a large journal, and the recovery reader on the largest archive, in Chromium
# and in the desktop webview.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cmake --build "$ROOT/build" --target mirl-test >/dev/null
node "$ROOT/bench/records.mjs"
