#!/usr/bin/env bash
# How many simultaneous 1080p 59.94 v210 kivosink playouts the simulated card holds for 30 s
# with no frame dropped, and one 2160p 59.94 v210 playout; with the CPU time each takes per
# frame as a ratio to a memcpy of the frame. Runs the Release build's plugin on simulated cards
# of its own (one card per 8 channels).
#
#   scripts/gst-playout-capacity.sh [BUILD_DIR] [SECONDS] [MAX_PIPELINES] [FIRST]
#
# BUILD_DIR defaults to build/release, SECONDS to 30, MAX_PIPELINES to 16, FIRST (the count
# the doubling starts from) to 1. Prints one line per
# run and the figures at the end. Not part of `make test`: it takes minutes and all the cores.
set -euo pipefail

build=${1:-build/release}
seconds=${2:-30}
max=${3:-16}
first=${4:-1}
kivoctl="$build/tools/kivoctl"
[ -x "$kivoctl" ] && [ -d "$build/gstreamer" ] || {
  echo "no kivoctl and plugin in $build (cmake --preset release && cmake --build --preset release)" >&2
  exit 2
}
command -v gst-launch-1.0 >/dev/null || { echo "gst-launch-1.0 is not installed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KIVO_SIM_DIR="$work/sim" GST_PLUGIN_PATH="$build/gstreamer" GST_REGISTRY="$work/registry.bin"
mkdir -p "$KIVO_SIM_DIR"
gst-inspect-1.0 kivosink >/dev/null

# Nanoseconds a memcpy of `bytes` takes on average, from 16 frames in turn (more than the
# caches hold, as a stream of frames is).
memcpy_ns() {
  /usr/bin/python3 - "$1" <<'PY'
import sys, time
n = int(sys.argv[1]); frames = [bytearray(n) for _ in range(16)]; out = bytearray(n)
for f in frames: out[:] = f
start = time.perf_counter_ns()
for i in range(160): out[:] = frames[i % 16]
print((time.perf_counter_ns() - start) // 160)
PY
}

# Plays `count` pipelines of `caps` at once for `seconds` (one frame, repeated by imagefreeze,
# so the source costs nothing); prints "ok CPU_NS_PER_FRAME" when every one played every frame.
run() {
  local count=$1 caps=$2 rate_n=$3 rate_d=$4
  local frames=$((seconds * rate_n / rate_d))
  local boards=$(((count + 7) / 8))
  rm -rf "$KIVO_SIM_DIR"/*
  for ((b = 0; b < boards; ++b)); do "$kivoctl" sim create >/dev/null; done
  local pids=()
  for ((i = 0; i < count; ++i)); do
    /usr/bin/time -f "%U %S" -o "$work/time.$i" gst-launch-1.0 -m videotestsrc num-buffers=1 \
      pattern=smpte ! "$caps" ! imagefreeze num-buffers=$frames ! \
      kivosink board=$((i / 8)) channel=$((i % 8 + 1)) >"$work/out.$i" 2>&1 &
    pids+=($!)
  done
  local ok=1 cpu=0
  for ((i = 0; i < count; ++i)); do
    wait "${pids[$i]}" || ok=0
    grep -q "received=(uint)$frames, played=(uint)$frames, dropped=(uint)0;" "$work/out.$i" || ok=0
    cpu=$(awk -v c="$cpu" '{printf "%.6f", c + $1 + $2}' "$work/time.$i")
  done
  echo "$ok $(awk -v c="$cpu" -v n=$((count * frames)) 'BEGIN {printf "%d", c * 1e9 / n}')"
}

hd="video/x-raw,format=v210,width=1920,height=1080,framerate=60000/1001"
uhd="video/x-raw,format=v210,width=3840,height=2160,framerate=60000/1001"
hd_copy=$(memcpy_ns $((5120 * 1080)))
uhd_copy=$(memcpy_ns $((10240 * 2160)))

try() {
  read -r ok cpu < <(run "$1" "$hd" 60000 1001)
  echo "1080p 59.94 v210 x $1: $([ "$ok" = 1 ] && echo "no drop" || echo DROPPED), $cpu ns CPU per frame"
  [ "$ok" = 1 ] && held=$1 held_cpu=$cpu
  [ "$ok" = 1 ]
}
# Doubling until a count drops, then halving the gap between the last held and that one.
held=0 held_cpu=0 failed=$((max + 1))
for ((n = first; n <= max; n *= 2)); do try $n || { failed=$n; break; }; done
[ $failed -gt $max ] && [ $held -lt $max ] && { try $max || failed=$max; }
while [ $held -gt 0 ] && [ $((failed - held)) -gt 1 ] && [ $failed -le $max ]; do
  n=$(((held + failed) / 2))
  try $n || failed=$n
done
read -r uhd_ok uhd_cpu < <(run 1 "$uhd" 60000 1001)

echo
echo "simultaneous 1080p 59.94 v210 playouts held ${seconds} s with no drop: $held (of at most $max)"
awk -v c="$held_cpu" -v m="$hd_copy" 'BEGIN {printf "  CPU per frame %.2f ms = %.1f x a memcpy of the frame (%.2f ms)\n", c / 1e6, c / m, m / 1e6}'
echo "one 2160p 59.94 v210 playout held ${seconds} s: $([ "$uhd_ok" = 1 ] && echo "no drop" || echo "DROPPED")"
awk -v c="$uhd_cpu" -v m="$uhd_copy" 'BEGIN {printf "  CPU per frame %.2f ms = %.1f x a memcpy of the frame (%.2f ms)\n", c / 1e6, c / m, m / 1e6}'
