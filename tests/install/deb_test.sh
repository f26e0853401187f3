#!/bin/bash
# The Debian packages CPack makes of the build: the program, the run-time
# and the development files, each holding its own part of the install and
# no file of another's; the program and the development files need the
# run-time of their very version, and the packages declare the libraries
# they need from others (and no longer websocketd); lintian finds nothing
# to warn of in any; no maintainer script runs ldconfig for the private module tree;
# and, unpacked together anywhere, the programs run from there.
#
#   deb_test.sh BUILD_DIR WORK_DIR
# with BINDIR, MODULEDIR, DOCDIR, MANDIR, PKGCONFIGDIR, UNITDIR, SYSUSERSDIR
# and DEPLOYDIR (relative to the prefix) and VERSION (the packages') in the
# environment.
set -euo pipefail
build=$1 work=$2
unset APP_MODULE_ROOT APP_MODULE_TRACE

fail() { echo "FAILED: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" >/dev/null
arch=$(dpkg --print-architecture)
program=$work/consulta_${VERSION}_$arch.deb
runtime=$work/libmodcall${VERSION%%.*}_${VERSION}_$arch.deb
development=$work/libmodcall-dev_${VERSION}_$arch.deb
made=$(printf '%s\n' "$work"/*.deb | LC_ALL=C sort)
[ "$made" = "$(printf '%s\n' "$program" "$runtime" "$development" | LC_ALL=C sort)" ] ||
  fail "cpack made other packages: $made"

# What each needs: "package" lines of the package's Depends.
depends() { dpkg-deb -f "$1" Depends | tr ',' '\n' | sed 's/^ *//'; }
needs() {
  local deb=$1
  shift
  for package in "$@"; do
    grep -qx "$package\( (.*)\)\?" <<<"$(depends "$deb")" ||
      fail "$(basename "$deb") does not depend on $package: $(depends "$deb")"
  done
}
runtime_name=$(dpkg-deb -f "$runtime" Package)
needs "$program" "$runtime_name (= $VERSION)" libc6 libstdc++6 libsqlite3-0
needs "$runtime" libc6 libstdc++6 libncursesw6
[ "$(depends "$development")" = "$runtime_name (= $VERSION)" ] ||
  fail "the development files depend on more or less than the run-time: $(depends "$development")"
for deb in "$program" "$runtime" "$development"; do
  grep -q websocketd <<<"$(depends "$deb")" && fail "websocketd is still a dependency of $deb"
  lints=$(lintian --fail-on error,warning "$deb" 2>&1) || fail "lintian: $lints"
  lints=$(grep -v '^running with root privileges' <<<"$lints" || true)
  [ -z "$lints" ] || echo "$lints"
  scripts=$work/control-$(dpkg-deb -f "$deb" Package)
  dpkg-deb -e "$deb" "$scripts"
  if grep -l ldconfig "$scripts"/post* 2>/dev/null; then fail "$deb runs ldconfig"; fi
done

# Each file in the package it belongs to, and in no other.
contents() { dpkg-deb -c "$1" | awk '{print $6}' | sed 's|^\./|/|' | grep -v '/$' | sort; }
contents "$program" >"$work/program.files"
contents "$runtime" >"$work/runtime.files"
contents "$development" >"$work/development.files"
shared=$(sort "$work"/*.files | uniq -d)
[ -z "$shared" ] || fail "files in more than one package: $shared"
holds() {
  grep -qx "$2" "$work/$1.files" || fail "the $1 package lacks $2: $(cat "$work/$1.files")"
}
for file in "/usr/$MODULEDIR/libmodcall.so.${VERSION%%.*}" "/usr/$MODULEDIR/libappscreen.so.[0-9]*" \
  "/usr/$MODULEDIR/libappterminal.so"; do
  holds runtime "$file"
done
for file in "/usr/$MODULEDIR/libmodcall.so" /usr/include/modcall/module_call.h \
  /usr/include/modcall/appscreen/screen.h /usr/include/modcall/cobol/CHILD-AREA.cpy \
  "/usr/$PKGCONFIGDIR/modcall.pc" "/usr/$PKGCONFIGDIR/appscreen.pc" \
  /usr/lib/cmake/modcall/modcallConfig.cmake /usr/share/modcall/module.exports; do
  holds development "$file"
done
for file in "/usr/$BINDIR/consulta" "/usr/$BINDIR/consulta-data" "/usr/$BINDIR/consulta-web-many" \
  "/usr/$MODULEDIR/PGMS/KST/KSTP2210.so" "/usr/$MODULEDIR/libscrrun-toml.so" \
  "/usr/$MODULEDIR/libconsulta-cli.so" \
  "/usr/$MODULEDIR/DATA/KST/cadastro.db" \
  "/usr/$MANDIR/man1/consulta.1.gz" "/usr/$MANDIR/man1/consulta-data.1.gz" \
  "/usr/$MANDIR/man1/consulta-web-many.1.gz" "/usr/$UNITDIR/consulta-web-many.service" \
  "/usr/$SYSUSERSDIR/consulta.conf" "/usr/$DEPLOYDIR/nginx-site.conf"; do
  holds program "$file"
done
for package in consulta "$runtime_name" libmodcall-dev; do
  for file in copyright changelog.gz; do
    grep -qx "/usr/share/doc/$package/$file" "$work"/*.files || fail "no $file of $package"
  done
done

for deb in "$program" "$runtime" "$development"; do dpkg-deb -x "$deb" "$work/unpacked"; done
prefix=$work/unpacked/usr
# The terminal back-end beside the screen service, which loads it from there.
[ "$(find "$prefix" -name libappterminal.so -printf '%h\n')" = \
  "$(find "$prefix" -name 'libappscreen.so.*' -printf '%h\n' | sort -u)" ] ||
  fail "no terminal library beside the screen service: $(find "$prefix" -name 'libapp*')"
# The many-user server's deployment where systemd and nginx's admin look.
grep -qx "ExecStart=/usr/$BINDIR/consulta-web-many --socket .*" \
  "$prefix/$UNITDIR/consulta-web-many.service" || fail "the unit does not start /usr/$BINDIR's server"
"$prefix/$BINDIR/consulta-web-many" --help >/dev/null || fail "consulta-web-many --help from the package"
"$prefix/$BINDIR/consulta" --script "$prefix/$DOCDIR/examples/consulta.script" >"$work/out" ||
  fail "consulta from the unpacked packages"
grep -q "^Status do Número de Série$" "$work/out" || fail "no query page: $(cat "$work/out")"
# A set edited in the unpacked tree is read from its text, by the TOML
# reader that the program's package puts beside SCRRUN.
sed -i -f "$(dirname "$0")/../support/edited-set.sed" "$prefix/$MODULEDIR/PGMS/KST/KSTP2210.toml"
"$prefix/$BINDIR/consulta" --script "$prefix/$DOCDIR/examples/consulta.script" >"$work/out" ||
  fail "consulta on an edited set from the unpacked packages"
grep -q "^  Lote: " "$work/out" || fail "the edited set does not show: $(cat "$work/out")"
# The run-time's pkg-config file, where pkg-config looks for this machine
# and for another, names the unpacked tree.
[ "$(PKG_CONFIG_PATH=$prefix/$PKGCONFIGDIR pkg-config --variable=moduledir modcall)" -ef \
  "$prefix/$MODULEDIR" ] || fail "modcall.pc does not name the unpacked module tree"

du -k "$program" "$runtime" "$development" | sed "s|$work/||"
rm -rf "$work"
