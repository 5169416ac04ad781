#!/usr/bin/env bash
# run-fuzz.sh BUILD_DIR SECONDS: runs every libFuzzer target of BUILD_DIR/fuzz for SECONDS each,
# on a working copy of its seed corpus (BUILD_DIR/fuzz/corpus/NAME, seeded from fuzz/corpus/NAME
# in the source tree, which stays untouched). Stops at the first target that finds a crash.
set -euo pipefail
build_dir=${1:-build/fuzz}
seconds=${2:-60}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
targets=("$build_dir"/fuzz/*_fuzz)
if [ ! -x "${targets[0]}" ]; then
  echo "run-fuzz.sh: no fuzz targets in $build_dir/fuzz" >&2
  exit 1
fi
for target in "${targets[@]}"; do
  name=$(basename "$target" _fuzz)
  corpus="$build_dir/fuzz/corpus/$name"
  mkdir -p "$corpus" "$build_dir/fuzz/artifacts/"
  echo "== $name: ${seconds}s"
  "$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$build_dir/fuzz/artifacts/${name}-" \
    "$corpus" "$source_dir/fuzz/corpus/$name"
done
