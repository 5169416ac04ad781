# Shared pieces of the GUI test scripts; source it after defining fail().
#   fail MESSAGE: the script's own failure report (prints its context and exits 1).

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
