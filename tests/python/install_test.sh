#!/usr/bin/env bash
# install_test.sh BUILD_DIR PYTHON: installs the `python` component of BUILD_DIR as
# `cmake --install` does for the prefixes /usr/local (a user's install) and /usr (the Debian
# package's), each into a scratch DESTDIR, and checks that the package lands in a directory on
# the interpreter's default path, with its stubs, and imports from there with its version.
set -euo pipefail
build=$1
python=$2
source "$(dirname "$0")/../support/checks_lib.sh"
scratch_dir python-install

default_path=$(env -u PYTHONPATH "$python" -c 'import sys; print("\n".join(sys.path))')
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
for prefix in /usr/local /usr; do
  root=$work/root
  DESTDIR=$root cmake --install "$build" --prefix "$prefix" --component python >"$work/log"
  module=$(find "$root" -name '_kivo*.so')
  [ -n "$module" ] || { fail "$prefix: no extension module installed"; continue; }
  packages=$(dirname "$(dirname "$module")")
  grep -qx "${packages#"$root"}" <<<"$default_path" ||
    fail "$prefix: ${packages#"$root"} is not on the interpreter's default path"
  for file in __init__.py __init__.pyi sim.pyi py.typed; do
    [ -f "$packages/kivo/$file" ] || fail "$prefix: kivo/$file is not installed"
  done
  # Only the installed files answer the import (the package directory stands in for its place
  # on the default path).
  got=$(cd "$work" && PYTHONPATH=$packages "$python" -c 'import kivo; print(kivo.__version__)') ||
    fail "$prefix: the installed module does not import"
  [ "$got" = "$version" ] || fail "$prefix: kivo.__version__ is '$got', the project $version"
  rm -rf "$root"
done
end_if_failed
echo "python install: the module installs on the default path and imports"
