#!/usr/bin/env bash
# man_pages_test.sh MAN_SOURCE_DIR MAN_BUILD_DIR KIVOCTL KIVOD: the built manual pages render
# without warnings, and every command and option the programs' --help lists is described in
# their page's source.
set -euo pipefail

sources=$1
built=$2
kivoctl=$3
kivod=$4
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

for page in kivoctl kivod; do
  [ -f "$built/$page.1" ] || { fail "$built/$page.1 was not built"; continue; }
  warnings=$(MANWIDTH=80 man --warnings -l "$built/$page.1" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $page: $warnings"
done

# check_documented PAGE_SOURCE PROGRAM [COMMAND...]: the long options and the subcommands that
# the command's --help lists are in the page (subcommands bold, "*sim create*"), recursively.
check_documented() {
  local page=$1
  shift
  local help option sub path
  help=$("$@" --help)
  for option in $(grep -oE '^ +(-[a-zA-Z], *)?--[a-z0-9-]+' <<<"$help" | grep -oE -- '--[a-z0-9-]+'); do
    grep -qF -- "*$option*" "$page" || fail "$(basename "$page") does not describe $option${2:+ of '${*:2}'}"
  done
  for sub in $(sed -n '/^Subcommands:/,/^$/p' <<<"$help" | awk 'NR > 1 && NF {print $1}'); do
    path="${*:2} $sub"
    path=${path# }
    grep -qE "\*$path(\*| )" "$page" || fail "$(basename "$page") does not describe '$path'"
    check_documented "$page" "$@" "$sub"
  done
}
# --version names the program and its library's version.
for program in "$kivoctl" "$kivod"; do
  version=$("$program" --version)
  [[ "$version" =~ ^$(basename "$program")\ [0-9]+\.[0-9]+\.[0-9]+$ ]] ||
    fail "$(basename "$program") --version printed '$version'"
done

check_documented "$sources/kivoctl.1.scd" "$kivoctl"
check_documented "$sources/kivod.1.scd" "$kivod"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "manual pages render cleanly and describe every command and option"
