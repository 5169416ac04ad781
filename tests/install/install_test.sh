#!/usr/bin/env bash
# install_test.sh BUILD_DIR CXX [CONSUMER_FLAGS]: installs BUILD_DIR into a scratch prefix, as a
# user who builds from source does, and checks the installed tree as programs outside the tree
# use it (installed_tree_checks.sh).
set -euo pipefail

source "$(dirname "$0")/../support/checks_lib.sh"
scratch_dir install-test
cmake --install "$1" --prefix "$work/prefix" >"$work/install.log"
plugin=""
[ ! -e "$1/gstreamer/libgstkivo.so" ] || plugin=gstreamer
"$(dirname "$0")/installed_tree_checks.sh" "$work/prefix" "$2" "${3:-}" $plugin
