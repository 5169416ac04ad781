#!/usr/bin/env bash
# realtime.sh BUILD_DIR [SECONDS]: every channel of one simulated card at once, and each element
# alone, as real programs run them. Each scenario starts its programs on a fresh card and lets
# them settle for a few seconds, then runs SECONDS more (default 60). It reads from the card how
# many frames each ring processed and dropped (dropped: since the programs started, start-up
# included) and from /proc how much CPU the programs used over the SECONDS, and prints the CPU
# per frame over those seconds as a ratio to four peers:
# - a memcpy of the frame made back to back (measured once), from eight frames in turn (for
#   1080p they stay in this machine's caches) and from frames filling 256 MiB (they come from
#   memory, as a stream's frames do);
# - the same memcpy made as a stream makes it (one a frame period, into a ring of frames),
#   measured just before the scenario by as many copying processes as the scenario has
#   programs, pinned as they are (so the peer meets the same caches, memory bandwidth and idle
#   cores): once at periods that start apart, and once all at the same instants, as programs
#   woken by the same vertical copy (the copies then contend for memory at once).
# Every scenario runs on the whole machine and again pinned to two cores (taskset -c 0,1), as
# CI's machines may be. REALTIME_SCENARIOS (an extended regular expression) picks scenarios by
# name. The cards live in memory ($KIVO_REALTIME_DIR, default $XDG_RUNTIME_DIR, else /dev/shm),
# as a card's frame memory does and as users' cards do under $XDG_RUNTIME_DIR/kivo: on a
# disk-backed directory the first write of each page of a new ring's frames costs a page
# allocation. Not part of `make test`.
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
declare -A clip memcpy_ns memory_ns
for size in 1080 2160; do
  clip[$size]=$work/clip$size.v210
  head -c $((frame_bytes[$size] * 8)) /dev/urandom >"${clip[$size]}"
  memcpy_ns[$size]=$("$probe" memcpy "${frame_bytes[$size]}")
  memory_ns[$size]=$("$probe" memcpy "${frame_bytes[$size]}" \
    $(((256 << 20) / frame_bytes[$size] + 1)))
  echo "${size}p 59.94 v210 frames of ${frame_bytes[$size]} bytes: a memcpy of one costs" \
    "${memcpy_ns[$size]} ns of CPU back to back from eight frames, ${memory_ns[$size]} ns from" \
    "frames filling 256 MiB"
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

# paced_peer PINNING COUNT SIZE [together]: the CPU nanoseconds of a paced memcpy of a SIZE
# frame, the mean of COUNT copying processes running at once.
paced_peer() {
  local pin=$1 count=$2 size=$3 together=${4:-} c
  local runner=()
  [ -n "$pin" ] && runner=(taskset -c "$pin")
  for ((c = 0; c < count; ++c)); do
    "${runner[@]}" "$probe" paced "${frame_bytes[$size]}" 59.94 ${together:+"$together"} >"$work/peer$c" &
  done
  wait
  cat "$work"/peer* | awk '{ s += $1 } END { printf "%.0f\n", s / NR }'
  rm -f "$work"/peer*
}

# ratio A B: A / B to two decimals (0 when B is 0).
ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'
}

# The GStreamer launcher with the build's plugin and a private registry.
gst=(env "GST_PLUGIN_PATH=$gst_plugin" "GST_REGISTRY=$work/registry.bin" gst-launch-1.0 -q)

# scenario NAME PINNING PLAYOUTS CAPTURES KIND [SIZE]: KIND is kivoctl or gst, SIZE 1080
# (default) or 2160.
scenario() {
  local name=$1 pin=$2 playouts=$3 captures=$4 kind=$5 size=${6:-1080}
  local width=$((size == 2160 ? 3840 : 1920))
  if [ -n "${REALTIME_SCENARIOS:-}" ] && ! grep -Eq -- "$REALTIME_SCENARIOS" <<<"$name"; then
    return 0
  fi
  local paced_ns together_ns
  paced_ns=$(paced_peer "$pin" $((playouts + captures)) "$size")
  together_ns=$paced_ns
  if [ $((playouts + captures)) -gt 1 ]; then
    together_ns=$(paced_peer "$pin" $((playouts + captures)) "$size" together)
  fi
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
  # Each capture channel records SDI input N (from 5: the card's SDI 1-4 face out by default),
  # which carries the simulated card's moving picture.
  local first=$((playouts > 4 ? playouts + 1 : 5))
  for ((c = first; c < first + captures; ++c)); do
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
  local per_frame=0
  [ "$frames" -gt 0 ] && per_frame=$((cpu / frames))
  printf '%-36s %-5s %d %6d %3d %8d %5s %5s %5s %5s (%d, %d)\n' "$name" "${pin:-all}" "$rings" \
    "$frames" "$dropped" "$per_frame" "$(ratio "$per_frame" "${memcpy_ns[$size]}")" \
    "$(ratio "$per_frame" "${memory_ns[$size]}")" "$(ratio "$per_frame" "$paced_ns")" \
    "$(ratio "$per_frame" "$together_ns")" "$paced_ns" "$together_ns"
}

if [ "$have_gst" = yes ]; then  # the plugin registry is written once, before any timing
  env "GST_PLUGIN_PATH=$gst_plugin" "GST_REGISTRY=$work/registry.bin" gst-inspect-1.0 kivosink \
    >/dev/null
fi
echo "columns: rings; frames in the timed seconds; frames dropped in all; CPU per frame (ns); that"
echo "as a ratio to the memcpy back to back from eight frames and from 256 MiB, and to the paced"
echo "peer apart and together (their ns)"
printf '%-36s %-5s %s\n' scenario cores \
  "rings frames dropped CPU/frame x8 x256M xpaced xtogether (paced, together ns)"
for pin in "" 0,1; do
  scenario "kivoctl: 1 playout" "$pin" 1 0 kivoctl
  scenario "kivoctl: 1 capture" "$pin" 0 1 kivoctl
  if [ "$have_gst" = yes ]; then
    scenario "GStreamer: 1 kivosink" "$pin" 1 0 gst
    scenario "GStreamer: 1 kivosrc" "$pin" 0 1 gst
  fi
  scenario "kivoctl: 8 playouts" "$pin" 8 0 kivoctl
  scenario "kivoctl: 4 playouts + 4 captures" "$pin" 4 4 kivoctl
  if [ "$have_gst" = yes ]; then
    scenario "GStreamer: 8 kivosink" "$pin" 8 0 gst
    scenario "GStreamer: 4 kivosink + 4 kivosrc" "$pin" 4 4 gst
  fi
  scenario "kivoctl: 1 playout of 2160p" "$pin" 1 0 kivoctl 2160
  if [ "$have_gst" = yes ]; then scenario "GStreamer: 1 kivosink of 2160p" "$pin" 1 0 gst 2160; fi
done
