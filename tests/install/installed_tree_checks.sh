#!/usr/bin/env bash
# installed_tree_checks.sh PREFIX CXX CONSUMER_FLAGS [gstreamer]: uses the kivo installed in
# PREFIX (by cmake --install, or unpacked from the Debian packages) as a program outside the
# tree would: every public header compiles on its own against the prefix, both examples build
# with find_package and with pkg-config and run on a simulated card, a program links the static
# library, and (with "gstreamer") gst-inspect-1.0, searching only the prefix's plugin directory,
# finds both elements there. CONSUMER_FLAGS go to every consumer's compile and link (the
# sanitizer flags when the library was built with them; may be empty).
set -euo pipefail

prefix=$1
cxx=$2
flags=$3
want_plugin=${4:-}
source "$(dirname "$0")/../support/checks_lib.sh"
scratch_dir installed-tree

pc_file=$(find "$prefix" -name kivo.pc)
[ -n "$pc_file" ] || { echo "FAIL: no kivo.pc installed" >&2; exit 1; }
libdir=$(dirname "$(dirname "$pc_file")")
includedir=$prefix/include
examples=$prefix/share/doc/libkivo-dev/examples
export PKG_CONFIG_PATH=$libdir/pkgconfig
version=$(pkg-config --modversion kivo)

# ---- The shared library carries a SONAME that names an installed file, next to the static one.
soname=$(readelf -d "$libdir/libkivo.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
case "$soname" in
  libkivo.so.*) ;;
  *) fail "libkivo.so has SONAME '$soname'" ;;
esac
[ -e "$libdir/$soname" ] || fail "the SONAME $soname is not installed"
[ -e "$libdir/libkivo.so.$version" ] || fail "libkivo.so.$version is not installed"
[ -f "$libdir/libkivo.a" ] || fail "libkivo.a is not installed"

# ---- Headers: the public layers only, each compiling alone against the prefix.
for internal in sim server tools; do
  [ ! -e "$includedir/kivo/$internal" ] || fail "internal headers installed: include/kivo/$internal"
done
[ -f "$includedir/kivo/platform/driver_port.h" ] || fail "the driver port header is not installed"
(cd "$includedir" && find kivo -name '*.h' | sort) >"$work/headers"
[ -s "$work/headers" ] || fail "no headers installed"
compile_alone() {
  # Run from an empty directory, so that only the installed prefix can answer an #include.
  cd "$work/empty" &&
    printf '#include "%s"\n' "$1" |
    "$cxx" -std=c++20 -fsyntax-only -I"$includedir" -x c++ - 2>"$work/errors/${1//\//_}" ||
    echo "$1"
}
export -f compile_alone
export work cxx includedir
mkdir -p "$work/empty" "$work/errors"
xargs -P 2 -I{} bash -c 'compile_alone "$@"' _ {} <"$work/headers" >"$work/bad_headers"
while read -r header; do
  fail "installed header $header does not compile alone:"
  head -5 "$work/errors/${header//\//_}" >&2
done <"$work/bad_headers"
[ -s "$work/bad_headers" ] || echo "$(wc -l <"$work/headers") installed headers compile alone"

# ---- The CMake package: version compatibility.
IFS=. read -r major minor _ <<<"$version"
cat >"$work/compatible.cmake" <<'CMAKE'
# Answers whether the installed version file accepts PACKAGE_FIND_VERSION (MAJOR.MINOR).
string(REPLACE "." ";" _parts "${PACKAGE_FIND_VERSION}")
list(GET _parts 0 PACKAGE_FIND_VERSION_MAJOR)
list(GET _parts 1 PACKAGE_FIND_VERSION_MINOR)
set(CMAKE_SIZEOF_VOID_P 8)
include(${VERSION_FILE})
if(PACKAGE_VERSION_COMPATIBLE)
  message("TRUE")
else()
  message("FALSE")
endif()
CMAKE
for case in "$major.$minor TRUE" "$major.$((minor + 1)) FALSE" "$((major + 1)).0 FALSE"; do
  read -r wanted expected <<<"$case"
  got=$(cmake -DPACKAGE_FIND_VERSION="$wanted" \
    -DVERSION_FILE="$libdir/cmake/kivo/kivoConfigVersion.cmake" -P "$work/compatible.cmake" 2>&1)
  [ "$got" = "$expected" ] || fail "find_package(kivo $wanted) against $version: compatible=$got"
done

# ---- Both examples, built from the installed sources with find_package(kivo).
cmake -S "$examples" -B "$work/with-cmake" -G Ninja \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >"$work/cmake.log" ||
  { cat "$work/cmake.log" >&2; exit 1; }
cmake --build "$work/with-cmake" >"$work/cmake-build.log" ||
  { cat "$work/cmake-build.log" >&2; exit 1; }
readelf -d "$work/with-cmake/kivo_open_card" | grep -q "NEEDED.*\[$soname\]" ||
  fail "kivo::kivo did not link the shared library"

# ---- The same examples with pkg-config.
for example in open_card list_formats; do
  # shellcheck disable=SC2046,SC2086
  "$cxx" -std=c++20 $flags $(pkg-config --cflags kivo) "$examples/$example.cc" \
    -o "$work/pc_$example" $(pkg-config --libs kivo) || fail "pkg-config build of $example"
done

# ---- A program with headers of its own named like the library's folders (platform/events.h,
# video/video_format.h) builds against the installed library: only kivo/ joins its include path.
mkdir -p "$work/outside/platform" "$work/outside/video"
echo '#error "the library included the program'"'"'s own platform/events.h"' >"$work/outside/platform/events.h"
echo '#error "the library included the program'"'"'s own video/video_format.h"' >"$work/outside/video/video_format.h"
cat >"$work/outside/app.cc" <<'CC'
#include <kivo/card/card.h>
int main() { CKIVOCard card(0); return card.IsOpen() ? 0 : 1; }
CC
# shellcheck disable=SC2046,SC2086
if (cd "$work/outside" && "$cxx" $flags -I. $(pkg-config --cflags kivo) app.cc -o app $(pkg-config --libs kivo)); then
  mkdir -p "$work/sim-outside"
  KIVO_SIM_DIR=$work/sim-outside LD_LIBRARY_PATH=$libdir "$work/outside/app" ||
    fail "the program with its own platform/ and video/ headers cannot open a simulated card"
else
  fail "a program with its own platform/ and video/ headers does not build against kivo"
fi

# ---- The same program linked with the static library through find_package: no libkivo.so.
cat >"$work/outside/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(outside LANGUAGES CXX)
find_package(kivo 0.1 REQUIRED)
add_executable(app_static app.cc)
target_link_libraries(app_static PRIVATE kivo::kivo_static)
CMAKE
if cmake -S "$work/outside" -B "$work/outside-static" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
  >"$work/static.log" 2>&1 && cmake --build "$work/outside-static" >>"$work/static.log" 2>&1; then
  ! readelf -d "$work/outside-static/app_static" | grep -q 'NEEDED.*libkivo' ||
    fail "kivo::kivo_static linked the shared library"
  mkdir -p "$work/sim-static"
  KIVO_SIM_DIR=$work/sim-static "$work/outside-static/app_static" ||
    fail "the program linked with kivo::kivo_static cannot open a simulated card"
else
  fail "a program does not build with kivo::kivo_static: $(tail -5 "$work/static.log")"
fi

# ---- Run them on a private simulated card; kivoctl, installed too, sees what they did.
run_examples() {  # run_examples LABEL DIR PREFIX_OF_BINARIES
  local label=$1 bin=$2
  export KIVO_SIM_DIR=$work/sim-$label
  mkdir -p "$KIVO_SIM_DIR"
  local out
  out=$("${bin}open_card") || { fail "$label open_card failed"; return; }
  grep -q '^PellinTempest - 0: device ID 0x10538200$' <<<"$out" ||
    fail "$label open_card named the card wrongly: $out"
  grep -q '^video processor 1 mode: 0 -> 1 ' <<<"$out" || fail "$label open_card: $out"
  "$prefix/bin/kivoctl" --json read RegVidProc1Control --mask 0x3000000 --shift 24 |
    grep -q '"value":1[,}]' || fail "$label: kivoctl does not read the mode open_card wrote"

  out=$("${bin}list_formats") || { fail "$label list_formats failed"; return; }
  # Every format listed is one kivoctl marks as supported by the device.
  local count
  count=$(sed -n 's/^PellinTempest - 0 supports \([0-9]*\) video formats:$/\1/p' <<<"$out")
  grep -E '^ +[0-9]+  ' <<<"$out" | awk '{print $1}' | sort >"$work/listed"
  KIVO_SIM_DIR=$work/none "$prefix/bin/kivoctl" formats --device 0x10538200 |
    awk '$1 == "*" {print $2}' | sort >"$work/marked"
  [ -n "$count" ] && [ "$count" -gt 0 ] && [ "$count" = "$(wc -l <"$work/listed")" ] ||
    fail "$label list_formats announced $count formats and listed $(wc -l <"$work/listed")"
  [ -z "$(comm -23 "$work/listed" "$work/marked")" ] ||
    fail "$label list_formats lists unsupported formats: $(comm -23 "$work/listed" "$work/marked")"
  grep -qE '^ +1  1080i 50.00 +1920x1080$' <<<"$out" || fail "$label list_formats lacks 1080i 50.00"
  unset KIVO_SIM_DIR
}
run_examples find_package "$work/with-cmake/kivo_"
LD_LIBRARY_PATH=$libdir run_examples pkg-config "$work/pc_"

# ---- The GStreamer plugin: in <libdir>/gstreamer-1.0, with both elements, found there alone.
if [ "$want_plugin" = gstreamer ]; then
  plugin_dir=$libdir/gstreamer-1.0
  [ -f "$plugin_dir/libgstkivo.so" ] || fail "the GStreamer plugin is not in $plugin_dir"
  preload=""
  if [ -n "$flags" ]; then  # a sanitizer build: its runtimes go first into the GStreamer tool
    preload="$("$cxx" -print-file-name=libasan.so):$("$cxx" -print-file-name=libubsan.so)"
  fi
  for element in kivosink kivosrc; do
    env -u GST_PLUGIN_PATH GST_PLUGIN_SYSTEM_PATH="$plugin_dir" GST_REGISTRY="$work/registry.bin" \
      LD_PRELOAD="$preload" ASAN_OPTIONS=detect_leaks=0 gst-inspect-1.0 "$element" \
      >"$work/inspect.log" 2>&1 && grep -q "$plugin_dir/libgstkivo.so" "$work/inspect.log" ||
      fail "gst-inspect-1.0 does not find $element in $plugin_dir: $(head -5 "$work/inspect.log")"
  done
  grep -qE '^ +License +MIT/X11$' "$work/inspect.log" ||
    fail "the plugin does not declare the MIT licence: $(grep License "$work/inspect.log")"
fi

end_if_failed
echo "installed kivo $version: headers, find_package and pkg-config consumers all work"
