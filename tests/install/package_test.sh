#!/usr/bin/env bash
# package_test.sh BUILD_DIR CXX CONSUMER_FLAGS: makes the Debian packages of BUILD_DIR (a build
# configured for /usr) with CPack and checks them as Debian would: lintian finds nothing to
# report, each package holds what its name says and depends on what it links, and the files
# unpacked with dpkg -x sit where the system's own tools look. The unpacked tree then passes
# the checks of an installed kivo (installed_tree_checks.sh), and its programs, service and
# manual pages work from there.
set -euo pipefail

build=$1
cxx=$2
flags=$3
here=$(dirname "$0")
source "$here/../support/checks_lib.sh"
scratch_dir package-test

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
libdir=usr/lib/$multiarch
IFS=. read -r major minor _ <<<"$version"
soversion=$major.$minor
[ "$major" -ne 0 ] && soversion=$major
lib=libkivo$soversion

# ---- The packages: one per component, named as Debian names them, and what each must hold.
declare -A holds=(
  [$lib]="$libdir/libkivo.so.$soversion $libdir/libkivo.so.$version"
  [libkivo-dev]="$libdir/libkivo.so $libdir/libkivo.a $libdir/pkgconfig/kivo.pc
    $libdir/cmake/kivo/kivoConfig.cmake $libdir/cmake/kivo/kivoConfigVersion.cmake
    $libdir/cmake/kivo/kivoTargets.cmake usr/include/kivo/card/card.h
    usr/include/kivo/platform/driver_port.h usr/share/doc/libkivo-dev/examples/open_card.cc
    usr/share/doc/libkivo-dev/examples/list_formats.cc usr/share/doc/libkivo-dev/examples/CMakeLists.txt"
  [kivo-tools]="usr/bin/kivoctl usr/bin/kivod usr/share/man/man1/kivoctl.1.gz
    usr/share/man/man1/kivod.1.gz usr/lib/systemd/system/kivod.service"
)
if [ -x "$build/procdesk/procdesk" ]; then
  holds[procdesk]="usr/bin/procdesk usr/share/man/man1/procdesk.1.gz
    usr/share/applications/procdesk.desktop usr/share/metainfo/procdesk.metainfo.xml
    usr/share/icons/hicolor/scalable/apps/procdesk.svg"
  holds[bitflow]="usr/bin/bitflow usr/share/man/man1/bitflow.1.gz
    usr/share/applications/bitflow.desktop usr/share/metainfo/bitflow.metainfo.xml
    usr/share/icons/hicolor/16x16/apps/bitflow.png usr/share/icons/hicolor/48x48/apps/bitflow.png
    usr/share/doc/bitflow/README.md"
fi
plugin=""
if [ -e "$build/gstreamer/libgstkivo.so" ]; then
  plugin=gstreamer
  plugins_dir=$(pkg-config --variable=pluginsdir gstreamer-1.0)
  holds[gstreamer1.0-kivo]="${plugins_dir#/}/libgstkivo.so"
fi

python=$(sed -n 's/^KIVO_PYTHON:FILEPATH=//p' "$build/CMakeCache.txt")
if compgen -G "$build/python/kivo/_kivo*.so" >/dev/null; then
  suffix=$("$python" -c 'import sysconfig; print(sysconfig.get_config_var("EXT_SUFFIX"))')
  holds[python3-kivo]="usr/lib/python3/dist-packages/kivo/_kivo$suffix
    usr/lib/python3/dist-packages/kivo/__init__.py usr/lib/python3/dist-packages/kivo/__init__.pyi
    usr/lib/python3/dist-packages/kivo/sim.pyi usr/lib/python3/dist-packages/kivo/py.typed"
fi

for package in "${!holds[@]}"; do
  [ -f "$work/out/${package}_${version}_$arch.deb" ] || fail "cpack made no package $package"
done
for deb in "$work"/out/*.deb; do
  package=$(dpkg-deb -f "$deb" Package)
  [ -n "${holds[$package]+set}" ] || fail "cpack made an unexpected package $(basename "$deb")"
done
end_if_failed

# ---- lintian: no error and no warning (an override must carry a comment saying why).
lintian --fail-on error,warning "$work"/out/*.deb >"$work/lintian.log" 2>&1 ||
  fail "lintian: $(grep -E '^[EW]: ' "$work/lintian.log" || cat "$work/lintian.log")"

# ---- Each package: control fields, contents, licence and changelog; then unpack it.
root=$work/root
# The copyright holder and the licence text of LICENSE, as the copyright file must carry them.
holder=$(sed -n 's/^Copyright (c) //p' "$here/../../LICENSE")
sed -n '/^Copyright (c)/,$p' "$here/../../LICENSE" | tail -n +3 | sed 's/^$/./; s/^/ /' >"$work/license"
for package in "${!holds[@]}"; do
  deb=$work/out/${package}_${version}_$arch.deb
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "$package: Version $(dpkg-deb -f "$deb" Version)"
  maintainer=$(dpkg-deb -f "$deb" Maintainer)
  [[ $maintainer =~ ^[^@\<]+\ \<[^@]+@[a-z0-9.-]+\.[a-z]+\>$ ]] || fail "$package: Maintainer $maintainer"
  dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./||' >"$work/$package.contents"
  for path in ${holds[$package]} "usr/share/doc/$package/copyright" "usr/share/doc/$package/changelog.gz"; do
    grep -qxF "$path" "$work/$package.contents" || fail "$package lacks $path"
  done
  ! grep -q '^usr/include/kivo/sim/' "$work/$package.contents" || fail "$package installs sim/ headers"
  dpkg-deb -x "$deb" "$root"
  override=$root/usr/share/lintian/overrides/$package
  if [ -f "$override" ]; then
    awk '/^#/ {c = 1; next} NF && !c {bad = 1} {c = 0} END {exit bad}' "$override" ||
      fail "$package has a lintian override without a comment above it saying why"
  fi
  copyright=$root/usr/share/doc/$package/copyright
  head -1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "$package: copyright is not machine-readable"
  grep -qx "Copyright: $holder" "$copyright" || fail "$package: copyright does not name $holder"
  # The licence's own paragraph: what follows the second "License: Expat" line.
  awk '/^License: Expat$/ {n++; next} n == 2' "$copyright" | sed '/^$/d' |
    diff -q "$work/license" - >/dev/null || fail "$package: copyright does not carry LICENSE's text"
  zcat "$root/usr/share/doc/$package/changelog.gz" | head -1 | grep -q "^kivo ($version) " ||
    fail "$package: the changelog's newest entry is not $version"
done

# ---- The runtime library: shlibs, an ldconfig trigger and no maintainer script.
control=$(dpkg-deb --ctrl-tarfile "$work/out/${lib}_${version}_$arch.deb" | tar -t)
dpkg-deb --ctrl-tarfile "$work/out/${lib}_${version}_$arch.deb" | tar -xO ./shlibs |
  grep -qx "libkivo $soversion $lib (>= $version)" || fail "$lib: shlibs"
dpkg-deb --ctrl-tarfile "$work/out/${lib}_${version}_$arch.deb" | tar -xO ./triggers |
  grep -qx 'activate-noawait ldconfig' || fail "$lib: no ldconfig trigger"
! grep -qE '^\./(preinst|postinst|prerm|postrm)$' <<<"$control" || fail "$lib has maintainer scripts"
soname=$(readelf -d "$root/$libdir/libkivo.so.$version" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = "libkivo.so.$soversion" ] || fail "the shared library's SONAME is $soname"
dpkg-deb -f "$work/out/libkivo-dev_${version}_$arch.deb" Depends | grep -qF "$lib (= $version)" ||
  fail "libkivo-dev does not depend on $lib (= $version)"

# ---- Where the system's tools look: the loader's multiarch directory, pkg-config's default
# path, GStreamer's plugin directory (checked in the contents above).
cat /etc/ld.so.conf /etc/ld.so.conf.d/*.conf 2>/dev/null | grep -qx "/$libdir" ||
  fail "/$libdir is not a directory the loader searches"
tr ':' '\n' <<<"$(pkg-config --variable pc_path pkg-config)" | grep -qx "/$libdir/pkgconfig" ||
  fail "/$libdir/pkgconfig is not on pkg-config's default path"

# ---- Depends match what the package's ELF files link: each library's package is named, and
# every package named provides one of them (or is one of ours).
owner_of() {  # owner_of FILE LIB: the package of the LIB that FILE loads, as the loader finds it
  local path
  path=$(LD_LIBRARY_PATH=$root/$libdir ldd "$1" | awk -v lib="$2" '$1 == lib && $2 == "=>" {print $3}')
  [ -n "$path" ] || return 0
  # Merged /usr: the package database may know the file under /lib or /usr/lib.
  { dpkg -S "$path" || dpkg -S "${path#/usr}" || dpkg -S "/usr$path"; } 2>/dev/null | head -1 |
    sed 's/:.*//'
}
for package in "${!holds[@]}"; do
  deb=$work/out/${package}_${version}_$arch.deb
  dpkg-deb -f "$deb" Depends | sed 's/([^)]*)//g; s/,/\n/g' | tr -d ' ' | grep . | sort -u >"$work/depends" || true
  : >"$work/linked"
  while read -r path; do
    file=$root/$path
    [ -f "$file" ] && [ ! -L "$file" ] && readelf -h "$file" >/dev/null 2>&1 || continue
    for needed in $(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
      [ "$needed" = "$soname" ] && { echo "$lib" >>"$work/linked"; continue; }
      owner=$(owner_of "$file" "$needed")
      [ -n "$owner" ] || { fail "$path needs $needed, which no package provides"; continue; }
      echo "$owner" >>"$work/linked"
    done
  done <"$work/$package.contents"
  [ "$package" = libkivo-dev ] && echo "$lib" >>"$work/linked"  # for the libkivo.so link
  # The interpreter the module runs in and numpy, which it imports, link nothing.
  [ "$package" = python3-kivo ] && printf 'python3\npython3-numpy\n' >>"$work/linked"
  sort -u -o "$work/linked" "$work/linked"
  for missing in $(comm -23 "$work/linked" "$work/depends"); do
    fail "$package links $missing but does not depend on it: $(dpkg-deb -f "$deb" Depends)"
  done
  for extra in $(comm -13 "$work/linked" "$work/depends"); do
    fail "$package depends on $extra, which nothing in it links"
  done
  case $package in
    procdesk | bitflow) ;;
    *) ! grep -q fltk "$work/depends" || fail "$package depends on FLTK" ;;
  esac
  if [ "$package" != gstreamer1.0-kivo ]; then
    ! grep -q gstreamer "$work/depends" || fail "$package depends on GStreamer"
  fi
done

# ---- The unpacked tree is an installed kivo that programs outside the tree build against.
"$here/installed_tree_checks.sh" "$root/usr" "$cxx" "$flags" $plugin ||
  fail "the unpacked packages fail the installed-tree checks"

# ---- The unpacked programs run.
help=$("$root/usr/bin/kivoctl" --help) || fail "kivoctl --help exited non-zero"
grep -q '^Subcommands:' <<<"$help" || fail "kivoctl --help: $help"
info=$(KIVO_SIM_DIR=$work/sim "$root/usr/bin/kivoctl" info) || fail "kivoctl info failed"
grep -q '^Device ID: *0x10538200$' <<<"$info" || fail "kivoctl info: $info"
"$root/usr/bin/kivod" --help | grep -q -- '--listen' || fail "kivod --help"
if [ -n "${holds[python3-kivo]+set}" ]; then
  # A sanitizer build's module needs the sanitizer runtimes loaded first into the interpreter.
  preload=""
  [ -z "$flags" ] || preload="$("$cxx" -print-file-name=libasan.so):$("$cxx" -print-file-name=libubsan.so)"
  got=$(cd "$work" && LD_PRELOAD=$preload ASAN_OPTIONS=detect_leaks=0 KIVO_SIM_DIR=$work/sim \
    PYTHONPATH=$root/usr/lib/python3/dist-packages "$python" \
    -c 'import kivo; print(kivo.__version__, kivo.Card(0).open().short_name)') ||
    fail "the unpacked Python module does not import"
  [ "$got" = "$version PellinTempest" ] || fail "the unpacked Python module: $got"
fi

# ---- The service runs the packaged kivod on loopback, restarting it, without root.
unit=$root/usr/lib/systemd/system/kivod.service
grep -qx 'ExecStart=/usr/bin/kivod --listen 127.0.0.1' "$unit" || fail "ExecStart: $(grep ExecStart "$unit")"
for line in Restart=on-failure DynamicUser=yes NoNewPrivileges=yes ProtectSystem=strict; do
  grep -qx "$line" "$unit" || fail "kivod.service lacks $line"
done

# The unit is well formed and its sandbox keeps the exposure low (0-10 scale: at most 2.0).
if command -v systemd-analyze >/dev/null; then
  sed "s|^ExecStart=/usr/bin/kivod|ExecStart=$root/usr/bin/kivod|" "$unit" >"$work/kivod.service"
  systemd-analyze verify --man=no "$work/kivod.service" >"$work/verify.log" 2>&1 ||
    fail "kivod.service does not verify: $(cat "$work/verify.log")"
  systemd-analyze security --offline=yes --threshold=20 "$work/kivod.service" >"$work/security.log" 2>&1 ||
    fail "kivod.service exposure: $(tail -1 "$work/security.log")"
else
  echo "systemd-analyze is not installed: kivod.service checked by its lines only"
fi

# ---- Every manual page renders without a warning.
for page in "$root"/usr/share/man/man1/*.1.gz; do
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $(basename "$page"): $warnings"
done

end_if_failed
echo "${#holds[@]} packages, lintian-clean: ${!holds[*]}"
