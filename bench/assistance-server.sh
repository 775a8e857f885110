#!/usr/bin/env bash
# The browser edition's assistance route: mirl-server's relay beside the same
# requests asked of the program directly and of the provider stand-in.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cmake --build "$ROOT/build" --target mirl-server mirl_resources >/dev/null
node "$ROOT/bench/assistance-server.mjs"
