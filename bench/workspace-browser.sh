#!/usr/bin/env bash
# Typing latency in the browser edition, in Chromium: the second view of bench/workspace-desktop.sh.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
node "$ROOT/bench/workspace-browser.mjs"
