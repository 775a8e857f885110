#!/usr/bin/env bash
# Joining a shared work of 1 MB, 10 MB and the largest transfer through the relay, beside the raw bytes.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
node "$ROOT/bench/pairing.mjs"
