#!/bin/bash
# An installed prefix, moved before anything runs from it: consulta runs from
# there without any environment (a script, and the window on tmux), the
# many-user server and its unit are there, every
# installed header compiles on its own,
# and the example query module, built against the moved prefix through the
# CMake package and again through modcall.pc, is launched by the window.
#
#   prefix_test.sh BUILD_DIR SOURCE_DIR WORK_DIR CXX_COMPILER CXX_COMPILER_ID
# with BINDIR, MODULEDIR, DOCDIR, MANDIR, PKGCONFIGDIR, UNITDIR, SYSUSERSDIR
# and DEPLOYDIR (relative to the prefix) in the environment.
set -euo pipefail
build=$1 source=$2 work=$3 cxx=$4 cxx_id=$5
unset APP_MODULE_ROOT APP_MODULE_TRACE

fail() { echo "FAILED: $*" >&2; exit 1; }
# The window plays the example script; the page the query module shows
# follows ">>> query".
query_page() { "$1/$BINDIR/consulta" --script "$1/$DOCDIR/examples/consulta.script" |
  sed -n '/^>>> query$/,/^>>> /p'; }

rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$work/installed" >/dev/null

# The deployment: the unit starts the installed server (and, where systemd
# is at hand, passes its check), the user it runs as, and the nginx site
# among the examples.
unit=$work/installed/$UNITDIR/consulta-web-many.service
grep -q "^ExecStart=$work/installed/$BINDIR/consulta-web-many --socket /run/consulta/" "$unit" ||
  fail "the unit does not start the installed server: $(grep ExecStart "$unit")"
if command -v systemd-sysusers >/dev/null; then
  # The user made in a copy of this machine's user files: nginx's www-data
  # in its group, so that nginx reaches the socket.
  mkdir -p "$work/root/etc"
  cp /etc/passwd /etc/group "$work/root/etc/"
  systemd-sysusers --root="$work/root" "$work/installed/$SYSUSERSDIR/consulta.conf" >/dev/null 2>&1 ||
    fail "systemd-sysusers $SYSUSERSDIR/consulta.conf"
  grep -q "^consulta:x:[0-9]*:\(.*,\)\?www-data\(,.*\)\?$" "$work/root/etc/group" ||
    fail "www-data is not in the group consulta: $(grep consulta "$work/root/etc/group")"
else
  grep -qx "u consulta .*" "$work/installed/$SYSUSERSDIR/consulta.conf" || fail "no user for the unit"
fi
cmp "$work/installed/$DEPLOYDIR/nginx-site.conf" "$source/host/deploy/nginx-site.conf" ||
  fail "the nginx site is not the shipped one"
if command -v systemd-analyze >/dev/null; then
  systemd-analyze verify --man=no "$unit" || fail "systemd-analyze verify $unit"
fi

mv "$work/installed" "$work/moved"
prefix=$work/moved

version=$("$prefix/$BINDIR/consulta" --version)
grep -qx "consulta [0-9]*\.[0-9]*\.[0-9]*" <<<"$version" || fail "consulta --version: $version"
grep -q "^\.TH CONSULTA 1 .*${version#consulta }" "$prefix/$MANDIR/man1/consulta.1" ||
  fail "no manual page consulta(1) of this version"
page=$(query_page "$prefix")
grep -q "^Status do Número de Série$" <<<"$page" || fail "the installed KSTP2239's page: $page"
help=$("$prefix/$BINDIR/consulta-web-many" --help) || fail "consulta-web-many --help from the moved prefix"
grep -q -- "--socket" <<<"$help" || fail "consulta-web-many --help: $help"
grep -q "KS23A00012345" <<<"$page" || fail "the sample data read from the moved tree: $page"

# Nothing is taken from anywhere but the moved prefix: every program and
# library looks for libraries only relative to itself, and every module the
# window loads is the moved tree's.
while IFS= read -r -d '' file; do
  runpath=$(readelf -d "$file" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]$/\1/p')
  IFS=: read -ra dirs <<<"$runpath"
  for dir in "${dirs[@]}"; do
    # shellcheck disable=SC2016 # $ORIGIN is the loader's, not the shell's
    [[ -z $dir || $dir == '$ORIGIN'* ]] || fail "$file looks for libraries in $dir"
  done
done < <(find "$prefix/$BINDIR" "$prefix/$MODULEDIR" -type f \( -perm -u+x -o -name '*.so*' \) -print0)
"$prefix/$BINDIR/consulta" --trace "$work/trace" --script "$prefix/$DOCDIR/examples/consulta.script" \
  >/dev/null
loads=$(grep -c "^\[[0-9]*\] load " "$work/trace") || fail "the trace shows no load"
foreign=$(grep "^\[[0-9]*\] load " "$work/trace" | grep -v " $prefix/") && fail "loaded from elsewhere: $foreign"
echo "$loads loads, all from the moved tree"

# The window itself from the moved prefix, on a terminal of tmux's: a number
# typed and validated, then Esc 0 (F10) to leave.
tmux_() { LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=xterm-256color tmux -u -S "$work/tmux" -f /dev/null "$@"; }
shows() {
  for _ in $(seq 200); do
    tmux_ capture-pane -p -t window | grep -q "$1" && return 0
    sleep 0.05
  done
  fail "the window never showed \"$1\": $(tmux_ capture-pane -p -t window)"
}
tmux_ new-session -d -s window -x 80 -y 24 "$prefix/$BINDIR/consulta; echo EXIT=\$?; sleep 600"
trap 'tmux_ kill-server 2>/dev/null || true' EXIT
shows "Opções de consulta:"
tmux_ send-keys -t window KS23A00012345 Tab
shows "Refrigerador Frost Free 410 L Inox 220 V"
tmux_ send-keys -t window Escape 0
shows "^EXIT=0$"
tmux_ kill-server
trap - EXIT

cd "$prefix/include"
for header in $(find modcall -name '*.h' | sort); do
  echo "#include <$header>" | "$cxx" -std=c++20 -Wall -Wextra -Werror -fsyntax-only -I. -x c++ - ||
    fail "$header does not compile on its own"
done
cd - >/dev/null

# The example through the CMake package.
cmake -S "$source/examples/query-module" -B "$work/example" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
cmake --build "$work/example" >/dev/null
module=$work/example/modules/PGMS/KST/KSTP2239.so
[ "$(nm -D --defined-only "$module" | awk '{print $3}')" = KSTP2239 ] ||
  fail "the example module exports more than its entry"
cp -a "$prefix" "$work/copy"
cp "$module" "$work/copy/$MODULEDIR/PGMS/KST/KSTP2239.so"
page=$(query_page "$work/copy")
grep -q "^Status do Número de Série (módulo de exemplo)$" <<<"$page" ||
  fail "the copy's consulta did not launch the example: $page"
grep -q "^Número de série: *KS23A00012345$" <<<"$page" || fail "the example's parameters: $page"
page=$(query_page "$prefix")
grep -q "^Status do Número de Série$" <<<"$page" || fail "the moved prefix was changed: $page"

# The same module through modcall.pc, put in front of the moved tree on the
# module search path.
export PKG_CONFIG_PATH=$prefix/$PKGCONFIGDIR
flags=$(pkg-config --variable=module_cflags modcall)
[ "$cxx_id" = GNU ] && flags="$flags $(pkg-config --variable=module_cflags_gcc modcall)"
mkdir -p "$work/pc-modules/PGMS/KST"
echo "{ global: KSTP2239; local: *; };" >"$work/KSTP2239.exports"
# shellcheck disable=SC2046,SC2086
"$cxx" -std=c++20 -fPIC $flags $(pkg-config --cflags modcall) \
  "$source/examples/query-module/status.cpp" -o "$work/pc-modules/PGMS/KST/KSTP2239.so" \
  $(pkg-config --variable=module_ldflags modcall) -Wl,--version-script="$work/KSTP2239.exports" \
  $(pkg-config --libs modcall) -lappscreen
page=$(APP_MODULE_ROOT="$work/pc-modules:$prefix/$MODULEDIR" query_page "$prefix")
grep -q "^Status do Número de Série (módulo de exemplo)$" <<<"$page" ||
  fail "the module built through modcall.pc was not launched: $page"

rm -rf "$work"
