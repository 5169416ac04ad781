#!/usr/bin/env bash
# Fails when a library source includes a header of a layer above its own (or of a layer it does
# not build on), and, given the library's object files, when a layer's objects use a symbol that
# only another layer's objects define and that layer is not one it builds on (a function
# declared below and defined above is an upward link no include shows). Each row: a layer (a
# folder under kivo/, or a program folder at the top), then the layers it may use besides itself.
set -euo pipefail
root="${1:?usage: check_layers.sh SOURCE_DIR [OBJECT_FILE...]}"
shift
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

# The one accepted link upwards: CKIVOCard keeps vtable slots for its operations on a
# CKIVOSignalRouter, and those are defined beside the router (routing/card_router_ops.cc), since
# card/ cannot build on routing/. Mangled names, one a line.
accepted_upward='_ZN9CKIVOCard11ApplyRouterERK17CKIVOSignalRouterb
_ZN9CKIVOCard14CaptureRoutingER17CKIVOSignalRouter
_ZN9CKIVOCard21CaptureChannelRoutingEjR17CKIVOSignalRouter'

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

# Definitions: "layer symbol" for every symbol an object of kivo/<layer>/ defines strongly
# (weak definitions, such as inline functions and templates, belong to whoever includes them)
# and for every symbol it leaves undefined; a use is upward when the defining layer is neither
# its own nor one it may use.
if [ "$#" -gt 0 ]; then
  defined="$(mktemp)" used="$(mktemp)" rules="$(mktemp)"
  trap 'rm -f "$defined" "$used" "$rules"' EXIT
  # nm -A prefixes each line with the object's path; the layer is the folder after kivo/.
  layer_of='{ split($1, p, "/kivo/"); split(p[2], q, "/"); layer = q[1] }'
  nm -A --defined-only "$@" | awk "$layer_of"' layer != "" && $2 ~ /^[TDBR]$/ {print layer, $3}' >"$defined"
  nm -A --undefined-only "$@" | awk "$layer_of"' layer != "" {print layer, $NF}' >"$used"
  for layer in "${!allowed[@]}"; do echo "$layer ${allowed[$layer]}"; done >"$rules"
  upward="$(sort -u "$used" | awk -v rules="$rules" -v defined="$defined" -v accepted="$accepted_upward" '
    BEGIN {
      while ((getline line < rules) > 0) { n = split(line, f, " "); for (i = 2; i <= n; i++) ok[f[1], f[i]] = 1 }
      while ((getline line < defined) > 0) { split(line, f, " "); owner[f[2]] = f[1] }
      n = split(accepted, f, "\n"); for (i = 1; i <= n; i++) skip[f[i]] = 1
    }
    ($2 in owner) && owner[$2] != $1 && !(($1, owner[$2]) in ok) && !($2 in skip) {
      print "layering: kivo/" $1 "/ uses " $2 ", defined in kivo/" owner[$2] "/"
    }' | c++filt)"
  if [ -n "$upward" ]; then
    echo "$upward"
    bad=1
  else
    echo "layering: every symbol a layer uses is its own or defined below it"
  fi
fi
exit "$bad"
