#!/usr/bin/env bash
# Relay fan-out and memory per idle connection: mirl-server (one node, two
# nodes through Redis) beside a plain Node ws relay, in the same run.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cmake --build "$ROOT/build" --target mirl-server bench_relay_client >/dev/null
node "$ROOT/bench/relay-bench.mjs"
