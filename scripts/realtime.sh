#!/usr/bin/env bash
# realtime.sh BUILD_DIR [SECONDS]: every channel of one simulated card at once, as real programs
# run them. Each scenario starts its programs on a fresh card and lets them settle for a few
# seconds, then runs SECONDS more (default 60). It reads from the card how many frames each
# ring processed and dropped (dropped: since the programs started, start-up included) and from
# /proc how much CPU the programs used over the SECONDS, and prints the CPU per frame over
# those seconds as a ratio to two peers measured in the same run: a memcpy of the frame made
# back to back, and the same memcpy made as a stream makes it (one a frame period, into a ring
# of frames). Every scenario runs on the whole machine and again pinned to two cores (taskset
# -c 0,1), as CI's machines may be. The cards live in memory ($KIVO_REALTIME_DIR, default
# $XDG_RUNTIME_DIR, else /dev/shm), as a card's frame memory does and as users' cards do under
# $XDG_RUNTIME_DIR/kivo: on a disk-backed directory the first write of each page of a new
# ring's frames costs a page allocation. Not part of `make test`.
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

cards=${KIVO_REALTIME_DIR:-${XDG_RUNTIME_DIR:-/dev/shm}}
work=$(mktemp -d "$cards/kivo-realtime-XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -INT "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fbformat=10BIT_YCBCR
# The two pictures: 1080p and 2160p 59.94 in v210 (a 1920-pixel line is 5120 bytes), each with
# a clip of eight frames read from the page cache and its two memcpy peers.
declare -A format=([1080]="1080p 59.94a" [2160]="4x1920x1080p 59.94")
declare -A frame_bytes=([1080]=$((5120 * 1080)) [2160]=$((10240 * 2160)))
declare -A clip memcpy_ns paced_ns
for size in 1080 2160; do
  clip[$size]=$work/clip$size.v210
  head -c $((frame_bytes[$size] * 8)) /dev/urandom >"${clip[$size]}"
  memcpy_ns[$size]=$("$probe" memcpy "${frame_bytes[$size]}")
  paced_ns[$size]=$("$probe" paced "${frame_bytes[$size]}" 59.94)
  echo "${size}p 59.94 v210 frames of ${frame_bytes[$size]} bytes: a memcpy of one costs" \
    "${memcpy_ns[$size]} ns of CPU back to back, ${paced_ns[$size]} ns paced as a stream"
done
ticks=$(getconf CLK_TCK)
echo "each scenario runs $seconds s; cards in $cards"

# cpu_ns PID: user + system CPU of a process so far.
cpu_ns() {
  if [ -r "/proc/$1/stat" ]; then
    awk -v t="$ticks" '{ printf "%.0f\n", ($14 + $15) * 1000000000 / t }' "/proc/$1/stat"
  else
    echo "realtime.sh: a program of the scenario ended early (see $work/programs.log)" >&2
    echo 0
  fi
}

# cpu_total: the CPU nanoseconds of the scenario's programs so far.
cpu_total() {
  local total=0 pid
  for pid in "${pids[@]}"; do total=$((total + $(cpu_ns "$pid"))); done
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

# scenario NAME PINNING PLAYOUTS CAPTURES KIND [SIZE]: KIND is kivoctl or gst, SIZE 1080
# (default) or 2160.
scenario() {
  local name=$1 pin=$2 playouts=$3 captures=$4 kind=$5 size=${6:-1080}
  local width=$((size == 2160 ? 3840 : 1920))
  export KIVO_SIM_DIR=$work/card-$RANDOM
  mkdir -p "$KIVO_SIM_DIR"
  "$kivoctl" sim create >/dev/null 2>&1 || true
  "$kivoctl" format set "${format[$size]}" >/dev/null
  pids=()
  local c
  for ((c = 1; c <= playouts; ++c)); do
    if [ "$kind" = gst ]; then
      start "$pin" "${gst[@]}" videotestsrc num-buffers=1 pattern=black ! \
        "video/x-raw,format=v210,width=$width,height=$size,framerate=60000/1001" ! \
        imagefreeze ! "video/x-raw,framerate=60000/1001" ! kivosink channel=$c
    else
      start "$pin" "$kivoctl" playout "${clip[$size]}" --channel $c --format "${format[$size]}" \
        --fbformat $fbformat --loop
    fi
  done
  # Each capture channel records SDI input N, which carries the simulated card's moving picture.
  for ((c = playouts + 1; c <= playouts + captures; ++c)); do
    "$kivoctl" sim input "sdi$c" "${format[$size]}" >/dev/null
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
  local per_frame=0 ratio=0 paced=0
  if [ "$frames" -gt 0 ]; then
    per_frame=$((cpu / frames))
    ratio=$(awk -v a="$per_frame" -v b="${memcpy_ns[$size]}" 'BEGIN { printf "%.2f", a / b }')
    paced=$(awk -v a="$per_frame" -v b="${paced_ns[$size]}" 'BEGIN { printf "%.2f", a / b }')
  fi
  printf '%-40s %-5s rings %2d frames %6d dropped %4d CPU/frame %8d ns = %5s x memcpy, %5s x paced\n' \
    "$name" "${pin:-all}" "$rings" "$frames" "$dropped" "$per_frame" "$ratio" "$paced"
}

if [ "$have_gst" = yes ]; then  # the plugin registry is written once, before any timing
  env "GST_PLUGIN_PATH=$gst_plugin" "GST_REGISTRY=$work/registry.bin" gst-inspect-1.0 kivosink \
    >/dev/null
fi
printf '%-40s %-5s %s\n' scenario cores "rings, frames in the timed seconds, frames dropped in all"
for pin in "" 0,1; do
  scenario "kivoctl: 8 playouts" "$pin" 8 0 kivoctl
  scenario "kivoctl: 4 playouts + 4 captures" "$pin" 4 4 kivoctl
  if [ "$have_gst" = yes ]; then
    scenario "GStreamer: 8 kivosink" "$pin" 8 0 gst
    scenario "GStreamer: 4 kivosink + 4 kivosrc" "$pin" 4 4 gst
  fi
  scenario "kivoctl: 1 playout of 2160p" "$pin" 1 0 kivoctl 2160
  if [ "$have_gst" = yes ]; then scenario "GStreamer: 1 kivosink of 2160p" "$pin" 1 0 gst 2160; fi
done
