#!/usr/bin/env bash
# man_pages_test.sh SOURCE_DIR MAN_BUILD_DIR KIVOCTL KIVOD: every manual page is built and
# renders without warnings, every command and option that kivoctl's and kivod's --help lists is
# described in their page's source, and every environment variable procdesk and bitflow read
# is described in theirs.
set -euo pipefail

root=$1
sources=$root/packaging/man
built=$2
kivoctl=$3
kivod=$4
source "$(dirname "$0")/../support/checks_lib.sh"

for source in "$sources"/*.scd; do
  page=$(basename "$source" .scd)
  [ -f "$built/$page" ] || { fail "$built/$page was not built"; continue; }
  warnings=$(MANWIDTH=80 man --warnings -l "$built/$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $page: $warnings"
done
[ -f "$sources/procdesk.1.scd" ] && [ -f "$sources/bitflow.1.scd" ] ||
  fail "procdesk or bitflow has no manual page"

# The programs without --help: the environment variables their entry points read.
for program in procdesk bitflow; do
  for variable in $(grep -ohE 'getenv\("[A-Z_]+"\)' "$root/$program/main.cc" | grep -oE '[A-Z_]+"' | tr -d '"'); do
    grep -qF "*$variable*" "$sources/$program.1.scd" || fail "$program.1.scd does not describe $variable"
  done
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

end_if_failed
echo "manual pages render cleanly and describe every command and option"
