#!/usr/bin/env bash
# realtime.sh BUILD_DIR [SECONDS]: every channel of one simulated card at once, as real programs
# run them. Each scenario starts its programs on a fresh card and lets them settle for a few
# seconds, then runs SECONDS more (default 60). It reads from the card how many frames each
# ring processed and dropped (dropped: since the programs started, start-up included) and from
# /proc how much CPU the programs used over the SECONDS, and prints the CPU per frame over
# those seconds as a ratio to a memcpy of the frame measured in the same run. Every scenario
# runs on the whole machine and again pinned to two cores (taskset -c 0,1), as CI's machines
# may be. Not part of `make test`.
set -euo pipefail
build=${1:-build/release}
seconds=${2:-60}
settle=3
kivoctl=$build/tools/kivoctl
probe=$build/bench/realtime_probe
for tool in "$kivoctl" "$probe"; do
  [ -x "$tool" ] || { echo "realtime.sh: $tool is missing (make build-release)" >&2; exit 1; }
done
gst_plugin=$build/gstreamer
have_gst=no
if [ -e "$gst_plugin/libgstkivo.so" ] && command -v gst-launch-1.0 >/dev/null; then have_gst=yes; fi

work=$(mktemp -d /tmp/kivo-realtime-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -INT "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

format="1080p 59.94a"
fbformat=10BIT_YCBCR
frame_bytes=$((5120 * 1080))  # a v210 line of 1920 pixels is 5120 bytes
clip=$work/clip.v210
head -c $((frame_bytes * 8)) /dev/urandom >"$clip"  # eight frames, read from the page cache
memcpy_ns=$("$probe" memcpy "$frame_bytes")
ticks=$(getconf CLK_TCK)
echo "1080p 59.94 v210 frames of $frame_bytes bytes; a memcpy of one costs $memcpy_ns ns of CPU"
echo "each scenario runs $seconds s"

# cpu_ns PID: user + system CPU of a process so far.
cpu_ns() {
  if [ -r "/proc/$1/stat" ]; then
    awk -v t="$ticks" '{ print ($14 + $15) * 1000000000 / t }' "/proc/$1/stat"
  else
    echo "realtime.sh: a program of the scenario ended early (see $work/programs.log)" >&2
    echo 0
  fi
}

# cpu_total: the CPU nanoseconds of the scenario's programs so far.
cpu_total() {
  local total=0 pid
  for pid in "${pids[@]}"; do total=$((total + $(cpu_ns "$pid" | cut -d. -f1))); done
  echo "$total"
}

# sum_column N TEXT: the sum of field N over the lines of TEXT.
sum_column() {
  awk -v n="$1" '{ s += $n } END { print s + 0 }' <<<"$2"
}

# start PINNING COMMAND...: starts one program of the scenario in the background.
start() {
  local pin=$1
  shift
  if [ -n "$pin" ]; then
    taskset -c "$pin" "$@" >>"$work/programs.log" 2>&1 &
  else
    "$@" >>"$work/programs.log" 2>&1 &
  fi
  pids+=($!)
}

# The GStreamer launcher with the build's plugin and a private registry.
gst=(env "GST_PLUGIN_PATH=$gst_plugin" "GST_REGISTRY=$work/registry.bin" gst-launch-1.0 -q)

# scenario NAME PINNING PLAYOUTS CAPTURES KIND: KIND is kivoctl or gst.
scenario() {
  local name=$1 pin=$2 playouts=$3 captures=$4 kind=$5
  export KIVO_SIM_DIR=$work/card-$RANDOM
  mkdir -p "$KIVO_SIM_DIR"
  "$kivoctl" sim create >/dev/null 2>&1 || true
  "$kivoctl" format set "$format" >/dev/null
  pids=()
  local c
  for ((c = 1; c <= playouts; ++c)); do
    if [ "$kind" = gst ]; then
      start "$pin" "${gst[@]}" videotestsrc num-buffers=1 pattern=black ! \
        "video/x-raw,format=v210,width=1920,height=1080,framerate=60000/1001" ! \
        imagefreeze ! "video/x-raw,framerate=60000/1001" ! kivosink channel=$c
    else
      start "$pin" "$kivoctl" playout "$clip" --channel $c --format "$format" \
        --fbformat $fbformat --loop
    fi
  done
  # Each capture channel records SDI input N, which carries the simulated card's moving picture.
  for ((c = playouts + 1; c <= playouts + captures; ++c)); do
    "$kivoctl" sim input "sdi$c" "$format" >/dev/null
    if [ "$kind" = gst ]; then
      start "$pin" "${gst[@]}" kivosrc channel=$c input=sdi$c ! fakesink
    else
      "$kivoctl" route set "FB$c" "SDIIn$c" >/dev/null
      start "$pin" "$kivoctl" capture /dev/null --channel $c --frames $((seconds * 120))
    fi
  done
  sleep "$settle"
  local before after cpu_before cpu_after
  before=$("$probe" rings)
  cpu_before=$(cpu_total)
  sleep "$seconds"
  after=$("$probe" rings)
  cpu_after=$(cpu_total)
  for pid in "${pids[@]}"; do kill -INT "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  pids=()
  local cpu=$((cpu_after - cpu_before)) frames dropped rings
  frames=$(($(sum_column 5 "$after") - $(sum_column 5 "$before")))
  dropped=$(sum_column 7 "$after")
  rings=$(grep -c . <<<"$after" || true)
  local per_frame=0 ratio=0
  if [ "$frames" -gt 0 ]; then
    per_frame=$((cpu / frames))
    ratio=$(awk -v a="$per_frame" -v b="$memcpy_ns" 'BEGIN { printf "%.2f", a / b }')
  fi
  printf '%-44s %-8s rings %2d  frames %6d  dropped %4d  CPU/frame %8d ns = %5s x memcpy\n' \
    "$name" "${pin:-all}" "$rings" "$frames" "$dropped" "$per_frame" "$ratio"
}

if [ "$have_gst" = yes ]; then  # the plugin registry is written once, before any timing
  env "GST_PLUGIN_PATH=$gst_plugin" "GST_REGISTRY=$work/registry.bin" gst-inspect-1.0 kivosink \
    >/dev/null
fi
printf '%-44s %-8s %s\n' scenario cores "rings, frames in the timed seconds, frames dropped in all"
for pin in "" 0,1; do
  scenario "kivoctl: 8 playouts" "$pin" 8 0 kivoctl
  scenario "kivoctl: 4 playouts + 4 captures" "$pin" 4 4 kivoctl
  if [ "$have_gst" = yes ]; then
    scenario "GStreamer: 8 kivosink" "$pin" 8 0 gst
    scenario "GStreamer: 4 kivosink + 4 kivosrc" "$pin" 4 4 gst
  fi
done
