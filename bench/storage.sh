#!/usr/bin/env bash
# Save latency, journal opening and archive reading in real Chromium.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
node "$ROOT/bench/storage.mjs"
