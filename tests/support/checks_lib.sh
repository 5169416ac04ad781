# Shared pieces of the shell tests that run many checks and report every failed one before
# they end. Source it; then `fail` counts a failure and the script goes on.

failures=0

# fail MESSAGE: reports one failed check on standard error and counts it.
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# scratch_dir NAME: sets $work to a fresh folder /tmp/kivo-NAME-XXXXXX, removed when the script exits.
scratch_dir() {
  work=$(mktemp -d "/tmp/kivo-$1-XXXXXX")
  trap 'rm -rf "$work"' EXIT
}

# end_if_failed: ends the script with status 1 and the count when any check failed.
end_if_failed() {
  [ "$failures" -eq 0 ] && return 0
  echo "$failures failure(s)" >&2
  exit 1
}
