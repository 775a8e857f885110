#!/usr/bin/env bash
# Builds and runs the native fuzz targets: every tests/fuzz/*_fuzz.cpp, with
# the sources, pkg-config packages and extra compiler flags named in its
# "fuzz-sources:", "fuzz-packages:" and (optional) "fuzz-flags:" lines,
# seeded from corpus/<name>/ (the name without "_fuzz").
#   run.sh bounded   a short run of each target (./mirl test)
#   run.sh long      MIRL_FUZZ_SECONDS (default 300) per target (./mirl fuzz)
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
OUT="$ROOT/build/fuzz"
MODE="${1:-bounded}"
case "$MODE" in
  bounded) SECONDS_EACH=10 ;;
  long) SECONDS_EACH="${MIRL_FUZZ_SECONDS:-300}" ;;
  *) echo "usage: run.sh bounded|long" >&2; exit 2 ;;
esac
mkdir -p "$OUT"

build() {
  local target="$1" name sources packages extra flags=() exe
  name="$(basename "$target" .cpp)"
  exe="$OUT/$name"
  sources="$(sed -n 's|^// fuzz-sources:||p' "$target")"
  packages="$(sed -n 's|^// fuzz-packages:||p' "$target")"
  extra="$(sed -n 's|^// fuzz-flags:||p' "$target")"
  local inputs=("$target")
  for s in $sources; do inputs+=("$ROOT/$s"); done
  # Rebuilt only when a source or header it may include changed.
  if [ -x "$exe" ] && [ -z "$(find "${inputs[@]}" "$ROOT/src" "$ROOT/server" "$ROOT/tests/host/support" -newer "$exe" -print -quit)" ]; then
    return 0
  fi
  if [ -n "${packages// /}" ]; then
    # shellcheck disable=SC2207
    flags=($(pkg-config --cflags --libs $packages))
  fi
  # shellcheck disable=SC2206
  flags+=($extra)
  clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$ROOT/src" -I"$ROOT/server" -I"$ROOT/build/generated" "${inputs[@]}" "${flags[@]}" -o "$exe"
}

targets=("$HERE"/*_fuzz.cpp)
# Built side by side: each target is a separate compiler run.
pids=()
for t in "${targets[@]}"; do
  build "$t" &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p"; done

failed=()
for t in "${targets[@]}"; do
  name="$(basename "$t" .cpp)"
  corpus="$HERE/corpus/${name%_fuzz}"
  work="$OUT/$name-corpus"
  mkdir -p "$work"
  echo "fuzz $name (${SECONDS_EACH}s)"
  # New inputs go to the work folder; the checked-in seeds stay as they are.
  if ! "$OUT/$name" -max_total_time="$SECONDS_EACH" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=0 -artifact_prefix="$OUT/$name-" "$work" "$corpus" 2>"$OUT/$name.log"; then
    tail -40 "$OUT/$name.log" >&2
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets failed: ${failed[*]} (inputs in build/fuzz/)" >&2
  exit 1
fi
