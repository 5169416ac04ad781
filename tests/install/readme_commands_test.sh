#!/usr/bin/env bash
# readme_commands_test.sh README KIVOCTL: the README's list of kivoctl subcommands (between its
# "kivoctl subcommands" markers) names every subcommand that `kivoctl --help` lists, and the
# subcommands of each (`route show|set|...`), and nothing that --help does not list.
set -euo pipefail

readme=$1
kivoctl=$2
source "$(dirname "$0")/../support/checks_lib.sh"

# subcommands COMMAND...: the subcommands the command's --help lists, one a line, sorted.
subcommands() {
  "$kivoctl" "$@" --help | sed -n '/^Subcommands:/,/^$/p' | awk 'NR > 1 && NF {print $1}' | sort
}

listed=$(sed -n '/<!-- kivoctl subcommands -->/,/<!-- end of kivoctl subcommands -->/p' "$readme" |
  grep -oE '`[a-z][a-z0-9 |-]*`' | tr -d '`')
[ -n "$listed" ] || { echo "FAIL: $readme has no kivoctl subcommand list" >&2; exit 1; }

readme_top=$(awk '{print $1}' <<<"$listed" | sort -u)
help_top=$(subcommands)
[ "$readme_top" = "$help_top" ] ||
  fail "README and --help list different subcommands: $(diff <(echo "$readme_top") <(echo "$help_top") | grep '^[<>]' | tr '\n' ' ')"

for command in $help_top; do
  readme_sub=$(awk -v c="$command" '$1 == c && NF > 1 {print $2}' <<<"$listed" | tr '|' '\n' | sort -u)
  help_sub=$(subcommands "$command")
  [ "$readme_sub" = "$help_sub" ] ||
    fail "'$command': README lists '$(echo $readme_sub)', --help lists '$(echo $help_sub)'"
done

end_if_failed
echo "the README lists every kivoctl subcommand that --help lists"
