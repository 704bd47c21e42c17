#!/usr/bin/env bash
# A short, repeatable run of every fuzz target on its seed corpus: a fixed seed and a bounded
# number of runs, so CI time stays predictable.
set -euo pipefail
build=${1:-build-fuzz}
root=$(cd "$(dirname "$0")/.." && pwd)
status=0
shopt -s nullglob
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target"); name=${name#fuzz_}
  corpus="$root/fuzz/corpus/$name"
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  echo "fuzz smoke: $name"
  if ! "$target" -seed=1 -runs=${FUZZ_RUNS:-20000} -max_len=65536 -rss_limit_mb=2048 \
       -timeout=10 "$work" >"$work.log" 2>&1; then
    tail -40 "$work.log"
    status=1
  fi
  rm -rf "$work" "$work.log"
done
exit $status
