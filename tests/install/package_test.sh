#!/usr/bin/env bash
# package_test.sh BUILD_DIR: makes the Debian package of BUILD_DIR with CPack, checks its
# control data and contents, unpacks it into a scratch root and runs the programs and manual
# pages from there.
set -euo pipefail

build=$1
work=$(mktemp -d /tmp/kivo-package-test-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; exit 1; }
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: cpack made ${debs[*]}" >&2; exit 1; }
deb=${debs[0]}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

# ---- Control data.
dpkg-deb --info "$deb" >"$work/info"
field() { sed -n "s/^ $1: //p" "$work/info"; }
[ "$(field Package)" = kivo ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), project $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
depends=$(field Depends)
# The package names of Depends, one a line.
sed 's/([^)]*)//g; s/,/\n/g' <<<"$depends" | tr -d ' ' | grep . >"$work/depends" || true
dpkg-deb --ctrl-tarfile "$deb" | tar -t >"$work/control-files"
grep -qx './shlibs' "$work/control-files" || fail "no shlibs file for libkivo"
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./postinst | grep -q ldconfig || fail "postinst runs no ldconfig"

# ---- Contents: what a user of the library and of the programs needs.
dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\./||' >"$work/contents"
soname=$(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./shlibs | awk '{print "libkivo.so." $2}')
expected=(
  usr/bin/kivoctl usr/bin/kivod
  "usr/lib/$soname" "usr/lib/libkivo.so.$version" usr/lib/libkivo.so usr/lib/libkivo.a
  usr/include/kivo/card/card.h usr/include/kivo/platform/driver_port.h
  usr/lib/pkgconfig/kivo.pc usr/lib/cmake/kivo/kivoConfig.cmake
  usr/lib/cmake/kivo/kivoConfigVersion.cmake usr/lib/cmake/kivo/kivoTargets.cmake
  usr/share/man/man1/kivoctl.1.gz usr/share/man/man1/kivod.1.gz
  usr/lib/systemd/system/kivod.service
  usr/share/doc/kivo/examples/open_card.cc usr/share/doc/kivo/examples/list_formats.cc
)
if [ -x "$build/procdesk/procdesk" ]; then
  expected+=(usr/bin/procdesk usr/bin/bitflow usr/share/applications/procdesk.desktop
    usr/share/applications/bitflow.desktop usr/share/metainfo/bitflow.metainfo.xml
    usr/share/icons/hicolor/16x16/apps/bitflow.png)
fi
for path in "${expected[@]}"; do
  grep -qxF "$path" "$work/contents" || grep -qxF "$path/" "$work/contents" ||
    fail "the package lacks $path"
done
! grep -q '^usr/include/kivo/sim/' "$work/contents" || fail "the package installs sim/ headers"

# ---- Unpack; every library an ELF file of the package needs comes from a package in Depends.
root=$work/root
dpkg -x "$deb" "$root"
declare -A owners
# owner_of FILE LIB: the package of the LIB that FILE loads (as the dynamic loader resolves it).
owner_of() {
  local path
  path=$(LD_LIBRARY_PATH=$root/usr/lib ldd "$1" | awk -v lib="$2" '$1 == lib && $2 == "=>" {print $3}')
  [ -n "$path" ] || return 0
  # Merged /usr: the package database may know the file under /lib or /usr/lib.
  dpkg -S "$path" 2>/dev/null || dpkg -S "${path#/usr}" 2>/dev/null || dpkg -S "/usr$path" 2>/dev/null
}
while IFS= read -r -d '' file; do
  readelf -h "$file" >/dev/null 2>&1 || continue
  for needed in $(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    [ "$needed" = "$soname" ] && continue
    if [ -z "${owners[$needed]:-}" ]; then
      owners[$needed]=$(owner_of "$file" "$needed" | head -1 | sed 's/:.*//')
    fi
    owner=${owners[$needed]}
    [ -n "$owner" ] || { fail "${file#"$root"/} needs $needed, which no package provides"; continue; }
    grep -qxF "$owner" "$work/depends" ||
      fail "${file#"$root"/} needs $needed from $owner, not in Depends: $depends"
  done
done < <(find "$root/usr/bin" "$root/usr/lib" -type f -print0)

# ---- The unpacked programs run.
help=$("$root/usr/bin/kivoctl" --help) || fail "kivoctl --help exited non-zero"
grep -q '^Subcommands:' <<<"$help" || fail "kivoctl --help: $help"
info=$(KIVO_SIM_DIR=$work/sim "$root/usr/bin/kivoctl" info) || fail "kivoctl info failed"
grep -q '^Device ID: *0x10538200$' <<<"$info" || fail "kivoctl info: $info"
"$root/usr/bin/kivod" --help | grep -q -- '--listen' || fail "kivod --help"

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

# ---- The manual pages render without a warning.
for page in kivoctl kivod; do
  warnings=$(MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $page: $warnings"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "$(basename "$deb"): $(wc -l <"$work/contents") entries; Depends: $depends"
