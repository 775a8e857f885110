#!/usr/bin/env bash
# A 10 MB work difference through the relay between two pages, beside a plain WebSocket.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
node "$ROOT/bench/sync.mjs"
