#!/usr/bin/env bash
# run-bench.sh BUILD_DIR [benchmark flags]: runs every benchmark program of BUILD_DIR/bench,
# each with a private card directory. Programs print the ratios of their peer pairs at the end.
set -euo pipefail
build_dir=${1:-build/release}
shift || true
bench_dir="$build_dir/bench"
if ! ls "$bench_dir"/*_bench >/dev/null 2>&1; then
  echo "run-bench.sh: no benchmark programs in $bench_dir" >&2
  exit 1
fi
for bench in "$bench_dir"/*_bench; do
  echo "== $(basename "$bench")"
  sim_dir=$(mktemp -d /tmp/kivo-bench-XXXXXX)
  status=0
  KIVO_SIM_DIR="$sim_dir" "$bench" "$@" || status=$?
  rm -rf "$sim_dir"
  [ "$status" -eq 0 ] || { echo "run-bench.sh: $(basename "$bench") failed ($status)" >&2; exit "$status"; }
done
