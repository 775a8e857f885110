#!/usr/bin/env bash
# The browser edition offline (first visit to ready offline, reloads with and without the
# worker) and the size of the Debian packages.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
node "$ROOT/bench/offline.mjs"
