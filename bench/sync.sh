#!/usr/bin/env bash
# A 10 MB work difference through the relay between two pages, beside a plain WebSocket.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
mkdir -p "$ROOT/build/bench"
cd "$ROOT/web"
npx esbuild ../bench/sync-transfer.ts --bundle --platform=node --format=esm --packages=external --log-level=warning --outfile="$ROOT/web/node_modules/.mirl-bench/sync-transfer.mjs"
node "$ROOT/web/node_modules/.mirl-bench/sync-transfer.mjs"
