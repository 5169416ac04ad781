#!/usr/bin/env bash
# Drives the real procdesk with xdotool on the X display in DISPLAY (run it under
# tests/support/with_xvfb.sh), against a simulated card of its own:
#   - the window of vid-proc 1 is titled after the card and is 530 x 200;
#   - clicking "Mix" sets bits 24-25 of register 9 to 1 (read back with kivoctl);
#   - a mode written with kivoctl shows in the panel at the next timer refresh;
#   - Escape closes the window and ends the program with exit code 0;
#   - with vid-proc 3 the buttons touch register 485 only and the slider register 486 only;
#   - after the slider label changes to a shorter one ("Split Position", the blank label of
#     modes 0 and 3), the label strip on screen equals that of a panel started in that state.
# procdesk writes a snapshot of its widgets after every timer refresh (PROCDESK_STATE_FILE).
# Screenshots are left in OUT_DIR. Every wait is bounded; the test stops by itself.
#
# usage: procdesk_gui_test.sh PROCDESK KIVOCTL OUT_DIR
set -euo pipefail

procdesk=$1
kivoctl=$2
out_dir=$3

source "$(dirname "$0")/../support/gui_test_lib.sh"
gui_test_start "$out_dir" "widget state" state "procdesk stderr" stderr

export KIVO_SIM_DIR="$work/sim"
mkdir -p "$KIVO_SIM_DIR"

# field REG MASK SHIFT: a register field in decimal, read with kivoctl.
field() { "$kivoctl" read "$1" --mask "$2" --shift "$3" | awk '{print $NF}'; }
field_is() { [ "$(field "$1" "$2" "$3")" = "$4" ]; }
# dump FILE: registers 0-511, one "number value" line each.
dump() { "$kivoctl" dump 0 511 | awk '{print $1, $NF}' >"$1"; }
# changed BEFORE AFTER: the numbers of the registers that differ, space-separated.
changed() { diff "$1" "$2" | awk '/^>/ {print $2}' | tr '\n' ' ' | sed 's/ $//'; }

# shown KEY: a value of the widget snapshot.
shown() { sed -n "s/^$1=//p" "$work/state" 2>/dev/null; }
shown_is() { [ "$(shown "$1")" = "$2" ]; }
refreshes() { shown refresh; }
refreshed_past() { [ "$(refreshes)" -gt "$1" ] 2>/dev/null; }

# start_procdesk TITLE ARGS...: starts procdesk and waits for its window and first refresh.
start_procdesk() {
  local title=$1
  shift
  rm -f "$work/state"
  PROCDESK_STATE_FILE="$work/state" "$procdesk" "$@" 2>"$work/stderr" &
  app_pid=$!
  wid=$(timeout 15 xdotool search --sync --onlyvisible --name "^$title\$" | head -n1) ||
    fail "no window titled '$title'"
  wait_for "the first refresh" refreshed_past 0
}

stop_procdesk() { close_with_escape procdesk 265 190; }

# --- Vid-proc 1 on board 0 (created on first use as PellinTempest). ---
start_procdesk "PellinTempestVideo Processing 1 Control"
geometry=$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: //p')
[ "$geometry" = "530x200" ] || fail "window is $geometry, expected 530x200"
shown_is mode "Foreground On" || fail "a fresh card should show Foreground On"
shown_is split_active 0 || fail "Split should be inactive"
import -window "$wid" "$out_dir/procdesk-start.png"

# "Mix" (10, 53, 160 x 20) writes mode 1 into bits 24-25 of register 9.
click 40 63
wait_for "mode 1 in register 9" field_is 9 0x3000000 24 1
# The radio button is set by the click itself; the refresh then activates the slider.
wait_for "the slider active in mix mode" shown_is slider_active 1
shown_is mode "Mix" || fail "mode '$(shown mode)' shown in mix mode"

# A mode written by another program shows at the next refresh (one every 0.2 s).
"$kivoctl" write 11 0x8000 >/dev/null
"$kivoctl" write 9 3 --mask 0x3000000 --shift 24 >/dev/null
written_at=$(date +%s%N)
after_write=$(refreshes)
wait_for "a refresh after the write" refreshed_past "$after_write"
shown_is mode "Foreground Off" || fail "the refresh after the write shows mode '$(shown mode)'"
echo "mode written with kivoctl shown after $((($(date +%s%N) - written_at) / 1000000)) ms"
shown_is slider_active 0 || fail "the slider should be inactive in foreground-off mode"
"$kivoctl" write 9 1 --mask 0x3000000 --shift 24 >/dev/null
wait_for "the mix position shown" shown_is slider_label 'Mix Position 50.0 Percent Foreground\n'
shown_is slider_value 2048 || fail "slider at $(shown slider_value), expected 2048"
sleep 0.3  # let the label's redraw reach the screen
import -window "$wid" "$out_dir/procdesk-mix.png"
stop_procdesk

# --- Vid-proc 3: every control reaches its own registers only. ---
"$kivoctl" sim reset >/dev/null
start_procdesk "PellinTempestVideo Processing 3 Control" 0 3
dump "$work/before"
click 40 63    # Mix
click 215 63   # foreground Shaped
click 390 88   # background Unshaped
wait_for "mode, foreground and background in register 485" \
  field_is 485 0x3F00000 20 $((1 << 4 | 2 << 2 | 1))
dump "$work/buttons"
[ "$(changed "$work/before" "$work/buttons")" = "485" ] ||
  fail "the buttons changed registers '$(changed "$work/before" "$work/buttons")', expected 485"

# In mix mode a click on the slider's track moves it, and the coefficient follows.
wait_for "the slider active" shown_is slider_active 1
click 400 158
wait_for "a coefficient in register 486" bash -c "[ \"\$('$kivoctl' read 486 | awk '{print \$NF}')\" != 0 ]"
dump "$work/slider"
[ "$(changed "$work/buttons" "$work/slider")" = "486" ] ||
  fail "the slider changed registers '$(changed "$work/buttons" "$work/slider")', expected 486"
coefficient=$(field 486 0xFFFFFFFF 0)
[ $((coefficient % 16)) -eq 0 ] || fail "coefficient $coefficient is not sixteen times a position"
wait_for "the slider position shown" shown_is slider_value $((coefficient / 16))
import -window "$wid" "$out_dir/procdesk-vidproc3.png"
stop_procdesk

# --- A shorter slider label leaves nothing of the longer one on screen. ---
# label_strip FILE: the strip of the window in which the slider's label is drawn.
label_strip() { import -window "$wid" -crop 530x30+0+120 +repage "$1"; }
# same_pixels A B: the two pictures do not differ in a single pixel.
same_pixels() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = "0" ]; }
mix_label='Mix Position 50.0 Percent Foreground\n'
"$kivoctl" sim reset >/dev/null
"$kivoctl" write 11 0x8000 >/dev/null
for mode in 2 0 3; do
  case $mode in
    2) label="Split Position" ;;
    0) label="$(printf '%15s' '')" ;;
    3) label="$(printf '%14s' '')" ;;
  esac
  "$kivoctl" write 9 1 --mask 0x3000000 --shift 24 >/dev/null
  start_procdesk "PellinTempestVideo Processing 1 Control"
  wait_for "the mix label" shown_is slider_label "$mix_label"
  sleep 0.3
  "$kivoctl" write 9 "$mode" --mask 0x3000000 --shift 24 >/dev/null
  wait_for "the label of mode $mode" shown_is slider_label "$label"
  sleep 0.3 # let the redraw reach the screen
  label_strip "$out_dir/procdesk-label-after-mix-mode$mode.png"
  stop_procdesk
  start_procdesk "PellinTempestVideo Processing 1 Control"
  wait_for "the label of mode $mode at start" shown_is slider_label "$label"
  sleep 0.3
  label_strip "$out_dir/procdesk-label-fresh-mode$mode.png"
  stop_procdesk
  same_pixels "$out_dir/procdesk-label-after-mix-mode$mode.png" \
    "$out_dir/procdesk-label-fresh-mode$mode.png" ||
    fail "mode $mode: the label strip after the mix label differs from a fresh panel's"
done

echo "procdesk GUI test passed; screenshots in $out_dir"
