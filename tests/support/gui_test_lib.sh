# Shared pieces of the GUI test scripts. Source it, then call gui_test_start first.
# The program under test runs with its PID in $app_pid and its window ID in $wid.

# gui_test_start OUT_DIR [LABEL FILE]...: makes OUT_DIR and a scratch folder $work, removed on
# exit with the program stopped; fail shows each FILE of $work under its LABEL.
gui_test_start() {
  mkdir -p "$1"
  shift
  work=$(mktemp -d)
  app_pid=""
  fail_context=("$@")
  trap gui_test_cleanup EXIT
}

gui_test_cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}

# fail MESSAGE: reports MESSAGE and the files named to gui_test_start, and exits 1.
fail() {
  echo "FAIL: $*" >&2
  local i
  for ((i = 0; i + 1 < ${#fail_context[@]}; i += 2)); do
    echo "--- ${fail_context[i]}:" >&2
    cat "$work/${fail_context[i + 1]}" >&2 || true
  done
  exit 1
}

# wait_for DESCRIPTION COMMAND...: retries COMMAND every 0.1 s for up to 15 s.
wait_for() {
  local what=$1
  shift
  for _ in $(seq 150); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  fail "timed out waiting for $what"
}

# click X Y: a left click at window coordinates.
click() { xdotool mousemove --window "$wid" "$1" "$2" click 1; }

# close_with_escape NAME X Y: presses Escape with the pointer at X Y in the window, then checks
# that the program ends by itself with exit code 0 and wrote nothing to $work/stderr.
close_with_escape() {
  xdotool mousemove --window "$wid" "$2" "$3" key Escape
  wait_for "$1 to exit" bash -c "! kill -0 $app_pid 2>/dev/null"
  local status=0
  wait "$app_pid" || status=$?
  app_pid=""
  [ "$status" -eq 0 ] || fail "$1 exited with $status"
  [ ! -s "$work/stderr" ] || fail "$1 wrote to standard error"
}
