#!/usr/bin/env bash
# Manuscript import in real Chromium, beside pandoc and mammoth reading the same .docx.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT/web"
npx vitest run --config import/import.bench.config.ts
