#!/usr/bin/env bash
# Work and workshop archives in Chromium and in the desktop webview, beside raw AES-GCM and age.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cmake --build "$ROOT/build" --target mirl-test >/dev/null
node "$ROOT/bench/archive.mjs"
