#!/bin/bash
# The Debian package CPack makes of the build: it declares the libraries it
# needs from other packages, lintian finds no error in it, and its consulta
# runs from wherever the package is unpacked.
#
#   deb_test.sh BUILD_DIR WORK_DIR
# with BINDIR and DOCDIR (relative to the prefix) in the environment.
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

dpkg-deb -x "$deb" "$work/unpacked"
prefix=$work/unpacked/usr
"$prefix/$BINDIR/consulta" --script "$prefix/$DOCDIR/examples/consulta.script" >"$work/out" ||
  fail "consulta from the unpacked package"
grep -q "^Status do Número de Série$" "$work/out" || fail "no query page: $(cat "$work/out")"

rm -rf "$work"
