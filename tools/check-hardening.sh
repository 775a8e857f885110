#!/usr/bin/env bash
# Checks that every program the build made carries the hardening it was
# built with: position-independent, read-only relocations bound at start, a
# non-executable stack, the stack protector and fortified libc calls in use,
# and stack clash and control-flow protection among the recorded compiler
# switches (the x86 CET note cannot be checked on the binary: Debian 12's C
# start files carry none, so the linker drops it for every program).
#   tools/check-hardening.sh build/mirl build/mirl-test [build/mirl-server …]
set -euo pipefail

status=0
fail() { echo "not hardened: $1: $2" >&2; status=1; }

for exe in "$@"; do
  [ -e "$exe" ] || { fail "$exe" "missing"; continue; }
  header="$(readelf -hW "$exe")"
  segments="$(readelf -lW "$exe")"
  dynamic="$(readelf -dW "$exe")"
  symbols="$(readelf --dyn-syms -W "$exe")"
  switches="$(readelf -p .GCC.command.line "$exe" 2>/dev/null || true)"

  grep -q 'Type:.*DYN' <<<"$header" || fail "$exe" "not position-independent"
  grep -q 'GNU_RELRO' <<<"$segments" || fail "$exe" "no RELRO segment"
  grep -Eq 'GNU_STACK.* RW  ' <<<"$segments" || fail "$exe" "executable stack"
  grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' <<<"$dynamic" || fail "$exe" "relocations not bound at start (-z now)"
  grep -q '__stack_chk_fail' <<<"$symbols" || fail "$exe" "no stack protector"
  grep -Eq '__[a-z_]+_chk@' <<<"$symbols" || fail "$exe" "no fortified libc call"
  # -D switches are not recorded; the fortified calls above show _FORTIFY_SOURCE.
  for flag in -fstack-protector-strong -fstack-clash-protection -fcf-protection; do
    grep -q -- "$flag" <<<"$switches" || fail "$exe" "not built with $flag"
  done
  # Each distinct set of switches is one line: every line must carry them all.
  while IFS= read -r line; do
    case "$line" in *"GNU C"*) ;; *) continue ;; esac
    for flag in -fstack-protector-strong -fstack-clash-protection -fcf-protection; do
      [[ "$line" == *"$flag"* ]] || { fail "$exe" "a unit was built without $flag: $line"; break; }
    done
  done <<<"$switches"
done
[ "$status" -eq 0 ] && echo "hardened: $*"
exit "$status"
