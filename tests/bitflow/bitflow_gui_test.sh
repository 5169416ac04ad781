#!/usr/bin/env bash
# Drives the real bitflow with xdotool on the X display in DISPLAY (run it under
# tests/support/with_xvfb.sh) and checks what it computes:
# the start-up results, choosing another compression from the pop-up menu, a typed multiplier
# that takes effect only when the focus moves on, the logo handing the maker's address to the
# desktop handler, and Escape closing the window with exit code 0.
# The program prints its three result texts after every recomputation (BITFLOW_TRACE_RESULTS).
# Screenshots of the window are left in OUT_DIR. Every wait is bounded; the test stops by itself.
#
# usage: bitflow_gui_test.sh BITFLOW MAKER_URL OUT_DIR
set -euo pipefail

bitflow=$1
maker_url=$2
out_dir=$3

source "$(dirname "$0")/../support/gui_test_lib.sh"
gui_test_start "$out_dir" "result trace" trace "bitflow stderr" stderr

line_count() { wc -l <"$work/trace"; }
has_lines() { [ "$(line_count)" -ge "$1" ]; }

# expect_line N TEXT: the trace's line N (once it exists) reads TEXT, and no line follows it.
expect_line() {
  wait_for "result line $1" has_lines "$1"
  local got
  got=$(sed -n "$1p" "$work/trace")
  [ "$got" = "$2" ] || fail "line $1: expected '$2', got '$got'"
  [ "$(line_count)" -eq "$1" ] || fail "unexpected recomputation after line $1"
}

[ -n "${DISPLAY:-}" ] || fail "no DISPLAY: run under with_xvfb.sh"

# --- A desktop handler that records what it is asked to open. ---
mkdir -p "$work/bin"
cat >"$work/bin/xdg-open" <<HANDLER
#!/bin/sh
printf '%s' "\$*" > "$work/opened.tmp" && mv "$work/opened.tmp" "$work/opened"
HANDLER
chmod +x "$work/bin/xdg-open"

BITFLOW_TRACE_RESULTS=1 PATH="$work/bin:$PATH" "$bitflow" >"$work/trace" 2>"$work/stderr" &
app_pid=$!

wid=$(timeout 15 xdotool search --sync --onlyvisible --name '^Tervak Data Rate Calculator$' |
  head -n1) || fail "the window did not appear"
geometry=$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: //p')
[ "$geometry" = "360x595" ] || fail "window is $geometry, expected 360x595"
hints=$(xprop -id "$wid" WM_NORMAL_HINTS)
grep -q "minimum size: 360 by 595" <<<"$hints" && grep -q "maximum size: 360 by 595" <<<"$hints" ||
  fail "window is resizable: $hints"
icons=$(xprop -id "$wid" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')
[ "$icons" = "Icon (48 x 48) Icon (32 x 32) Icon (16 x 16) " ] || fail "window icons: '$icons'"
xprop -id "$wid" WM_CLASS | grep -q '"bitflow"' || fail "window class is not bitflow"

# A choice's pop-up menu is one more mapped top-level window while it is open.
top_level_windows() { xdotool search --onlyvisible --maxdepth 1 --name '' 2>/dev/null | wc -l; }
closed_menu_windows=$(top_level_windows)
menu_is_open() { [ "$(top_level_windows)" -gt "$closed_menu_windows" ]; }
menu_is_closed() { [ "$(top_level_windows)" -eq "$closed_menu_windows" ]; }

# choose X Y KEYS...: opens the choice at X Y, sends KEYS to its menu, waits for it to close.
choose() {
  click "$1" "$2"
  shift 2
  wait_for "the pop-up menu" menu_is_open
  xdotool key "$@"
  wait_for "the pop-up menu to close" menu_is_closed
}

expect_line 1 "video=10.49 MBytes/sec|audio=192.00 KBytes/sec|storage=38.44 GBytes"
sleep 1  # let the first expose finish before the picture is taken
import -window "$wid" "$out_dir/bitflow-start.png"

# --- Choose "HDV 720p" (row 7) in the compression choice: open its menu, step down, pick. ---
choose 150 180 Down Down Down Down Down Down Down Return
expect_line 2 "video=2.38 MBytes/sec|audio=192.00 KBytes/sec|storage=9.24 GBytes"

# --- Choosing the entry already selected does not recompute: the next change is line 3. ---
choose 150 180 Return
choose 150 180 Up Return # "DVCProHD"
expect_line 3 "video=1.37 MBytes/sec|audio=192.00 KBytes/sec|storage=5.61 GBytes"

# --- Type a multiplier: nothing until the focus moves on, then the storage follows. ---
click 205 510
xdotool key End BackSpace BackSpace BackSpace
xdotool type --delay 50 "2.5x"
sleep 0.5
import -window "$wid" "$out_dir/bitflow-typing.png"
[ "$(line_count)" -eq 3 ] || fail "typing in the multiplier recomputed before the focus moved"
xdotool key Tab
expect_line 4 "video=1.37 MBytes/sec|audio=192.00 KBytes/sec|storage=14.02 GBytes"
sleep 0.5
import -window "$wid" "$out_dir/bitflow-after.png"

# --- The logo hands the maker's address to the desktop handler. ---
click 175 27
wait_for "the desktop handler" test -e "$work/opened"
opened=$(cat "$work/opened")
[ "$opened" = "$maker_url" ] || fail "opened '$opened', expected '$maker_url'"
# Run from the build tree, the address names the README that exists: the source tree's.
[ -r "${opened#file://}" ] || fail "the logo opens '$opened', which does not exist"

# --- Escape closes the window and ends the program with exit code 0. ---
close_with_escape bitflow 300 300

echo "bitflow GUI test passed; screenshots in $out_dir"
