#!/usr/bin/env bash
# Search of a work at the size limit beside ripgrep, and version comparison, in real Chromium.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT/web"
npx vitest run --config search/search.bench.config.ts
