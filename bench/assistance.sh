#!/usr/bin/env bash
# Writing assistance: the relay's overhead beside a direct request to the same
# stand-in, and the assistance program's cold launch to its ready line.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cmake --build "$ROOT/build" --target mirl-test mirl_resources >/dev/null
node "$ROOT/bench/assistance.mjs"
