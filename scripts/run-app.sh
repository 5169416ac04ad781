#!/usr/bin/env bash
# run-app.sh BUILD_DIR APP [ARGS...]: runs one of the desktop programs (procdesk or bitflow)
# from BUILD_DIR with ARGS.
#
# With a display ($DISPLAY set) the program simply runs until its window is closed. Without
# one it runs under a private Xvfb for about two seconds, its window is saved to
# screenshots/APP.png, the program and Xvfb are stopped, and the picture's path is printed.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 BUILD_DIR APP [ARGS...]   (APP: procdesk or bitflow)" >&2
  exit 2
fi
build_dir=$1
app=$2
shift 2

case "$app" in
  procdesk | bitflow) ;;
  *)
    echo "run-app.sh: unknown program '$app' (choose procdesk or bitflow)" >&2
    exit 2
    ;;
esac

binary="$build_dir/$app/$app"
if [ ! -x "$binary" ]; then
  echo "run-app.sh: $binary does not exist: $app has not been built in $build_dir" >&2
  exit 1
fi

if [ -n "${DISPLAY:-}" ]; then
  exec "$binary" "$@"
fi

root=$(cd "$(dirname "$0")/.." && pwd)
shots="$root/screenshots"
shot="$shots/$app.png"
mkdir -p "$shots"
work=$(mktemp -d)
xvfb_pid=""
app_pid=""

cleanup() {
  if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "No display: running $app under Xvfb for a screenshot."
Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp 9>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  echo "run-app.sh: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"

"$binary" "$@" &
app_pid=$!
sleep 2

if ! kill -0 "$app_pid" 2>/dev/null; then
  status=0
  wait "$app_pid" || status=$?
  app_pid=""
  echo "run-app.sh: $app exited with status $status before its window could be captured" >&2
  exit 1
fi

# The program's top-level window when one is mapped, else the whole screen.
window=$(xdotool search --onlyvisible --maxdepth 1 --name '.+' 2>/dev/null | head -n1 || true)
import -window "${window:-root}" "$shot"

echo "Screenshot of $app: $shot"
