#!/bin/bash
# The Debian package CPack makes of the build: it declares the libraries it
# needs from other packages (and no longer websocketd), lintian finds no
# error in it, it carries the many-user server's unit and nginx site, and its
# programs run from wherever the package is unpacked.
#
#   deb_test.sh BUILD_DIR WORK_DIR
# with BINDIR, DOCDIR, UNITDIR, SYSUSERSDIR and DEPLOYDIR (relative to the
# prefix) in the environment.
set -euo pipefail
build=$1 work=$2
unset APP_MODULE_ROOT APP_MODULE_TRACE

fail() { echo "FAILED: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" >/dev/null
debs=("$work"/*.deb)
[ ${#debs[@]} = 1 ] || fail "cpack made ${#debs[@]} packages"
deb=${debs[0]}

depends=$(dpkg-deb -f "$deb" Depends)
for package in libc6 libstdc++6 libncursesw6; do
  grep -q "\b$package\b" <<<"$depends" || fail "$package is not among the dependencies: $depends"
done

lints=$(lintian --fail-on error "$deb" 2>&1) || fail "lintian: $lints"
[ -z "$lints" ] || echo "$lints"
grep -q "websocketd" <<<"$depends" && fail "websocketd is still a dependency: $depends"

dpkg-deb -x "$deb" "$work/unpacked"
prefix=$work/unpacked/usr
# The terminal back-end beside the screen service, which loads it from there.
[ "$(find "$prefix" -name libappterminal.so -printf '%h\n')" = \
  "$(find "$prefix" -name 'libappscreen.so.*' -printf '%h\n' | sort -u)" ] ||
  fail "no terminal library beside the screen service: $(find "$prefix" -name 'libapp*')"
# The many-user server's deployment where systemd and nginx's admin look.
grep -qx "ExecStart=/usr/$BINDIR/consulta-web-many --socket .*" \
  "$prefix/$UNITDIR/consulta-web-many.service" || fail "the unit does not start /usr/$BINDIR's server"
for file in "$SYSUSERSDIR/consulta.conf" "$DEPLOYDIR/nginx-site.conf"; do
  [ -s "$prefix/$file" ] || fail "no /usr/$file in the package"
done
"$prefix/$BINDIR/consulta-web-many" --help >/dev/null || fail "consulta-web-many --help from the package"
"$prefix/$BINDIR/consulta" --script "$prefix/$DOCDIR/examples/consulta.script" >"$work/out" ||
  fail "consulta from the unpacked package"
grep -q "^Status do Número de Série$" "$work/out" || fail "no query page: $(cat "$work/out")"

rm -rf "$work"
