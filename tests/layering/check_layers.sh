#!/usr/bin/env bash
# Fails when a library source includes a header of a layer above its own (or of a layer it does
# not build on). Each row: a layer (a folder under kivo/, or a program folder at the top), then
# the layers it may include besides itself.
set -euo pipefail
root="${1:?usage: check_layers.sh SOURCE_DIR}"
cd "$root"

declare -A allowed=(
  [video]=""
  [hardware]="video"
  [platform]=""
  [sim]="platform hardware video"
  [device]="platform hardware video"
  [card]="device platform hardware video"
  [routing]="card device platform hardware video"
  [signals]="routing card device platform hardware video"
  [gstreamer]="signals routing card device platform hardware video"
  [python]="signals routing card device platform hardware video sim"
)

bad=0
for layer in "${!allowed[@]}"; do
  dir=kivo/$layer
  [ -d "$dir" ] || dir=$layer
  [ -d "$dir" ] || continue
  while IFS= read -r line; do
    file="${line%%:*}"
    target="$(sed -E 's/.*#include "(kivo\/)?([^/"]+)\/.*/\2/' <<<"$line")"
    [ "$target" = "$layer" ] && continue
    if ! grep -qw -- "$target" <<<"${allowed[$layer]}"; then
      echo "layering: $file includes $target/ (a $layer/ file may include only: $layer ${allowed[$layer]})"
      bad=1
    fi
  done < <(grep -rHE '^#include "[^/"]+/' "$dir" --include='*.h' --include='*.cc' --include='*.inc' || true)
done
if [ "$bad" -eq 0 ]; then echo "layering: every include points downwards"; fi
exit "$bad"
