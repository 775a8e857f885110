#!/usr/bin/env bash
# Last of the benches: every goal of this run beside its peer, in one table.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
node "$ROOT/bench/lib/goals-table.mjs"
