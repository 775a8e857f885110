#!/usr/bin/env bash
# Host cold start and memory, beside a minimal WebKitGTK window; the browser edition beside a bare page.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cmake --build "$ROOT/build" --target bench_minimal_webview mirl-test >/dev/null
node "$ROOT/bench/host-startup.mjs"
# The browser edition's start in Chromium, beside a bare page served the same way.
node "$ROOT/bench/host-startup-browser.mjs"
