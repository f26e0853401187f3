#!/bin/bash
# An installed prefix, moved before anything runs from it: consulta runs from
# there without any environment (a script, and the window on tmux), the
# many-user server and its unit are there, every installed header compiles
# on its own, and the example query modules, built against the moved prefix
# through the CMake package (C++ and COBOL) and again through the pkg-config
# files alone, are launched by the window. A user's project: its host runs
# once installed and moved, a module named after another entry fails its
# build, an unknown component is refused, and a module it installs to the
# site's root is launched in place of the package's own.
#
#   prefix_test.sh BUILD_DIR SOURCE_DIR WORK_DIR CXX_COMPILER CXX_COMPILER_ID
# with BINDIR, MODULEDIR, DOCDIR, MANDIR, PKGCONFIGDIR, UNITDIR, SYSUSERSDIR
# and DEPLOYDIR (relative to the prefix) in the environment, RUNTIME_SONAMES,
# the SONAMEs of the run-time and the screen service separated by ',', and
# HOST_FLAGS, the compiler's flags for a host program (the sanitizers of a
# sanitized build).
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
zcat "$prefix/$MANDIR/man1/consulta.1.gz" | grep -q "^\.TH CONSULTA 1 .*${version#consulta }" ||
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
# Curses comes with the terminal library, which only the terminal loads.
curses=$(LD_DEBUG=files "$prefix/$BINDIR/consulta" --script "$prefix/$DOCDIR/examples/consulta.script" \
  2>&1 >/dev/null | grep -o "file=[^ ]*\(curses\|appterminal\)[^ ]*" | sort -u) || true
[ -z "$curses" ] || fail "a script run loads the terminal's libraries: $curses"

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
# Each argument is something the window shows once the number is accepted.
window() {
  tmux_ new-session -d -s window -x 80 -y 24 "$prefix/$BINDIR/consulta; echo EXIT=\$?; sleep 600"
  trap 'tmux_ kill-server 2>/dev/null || true' EXIT
  shows "Opções de consulta:"
  tmux_ send-keys -t window KS23A00012345 Tab
  for seen in "$@"; do shows "$seen"; done
  tmux_ send-keys -t window Escape 0
  shows "^EXIT=0$"
  tmux_ kill-server
  trap - EXIT
}
window "Refrigerador Frost Free 410 L Inox 220 V"
# The installed screen set edited in place, as the tests of the tree edit
# a copy of it: the window shows the new label and key words at once, with
# nothing built again. The file is put back for what follows.
set_file=$prefix/$MODULEDIR/PGMS/KST/KSTP2210.toml
[ -f "$set_file.compiled" ] || fail "the window's set has no compiled form beside it"
cp "$set_file" "$work/KSTP2210.toml"
sed -i -f "$source/tests/support/edited-set.sed" "$set_file"
window "^  Lote:  *L2301-FAB01-T1 " "^ F10 Encerrar  Tab campo"
cp "$work/KSTP2210.toml" "$set_file"

cd "$prefix/include"
for header in $(find modcall -name '*.h' | sort); do
  echo "#include <$header>" | "$cxx" -std=c++20 -Wall -Wextra -Werror -fsyntax-only -I. -x c++ - ||
    fail "$header does not compile on its own"
done
cd - >/dev/null

# Every installed copybook compiles: both areas, each with the three layouts.
cat >"$work/copybooks.cob" <<'EOF'
       IDENTIFICATION DIVISION.
       PROGRAM-ID. COPYBOOKS.
       DATA DIVISION.
       LINKAGE SECTION.
       COPY "COMMON-AREA.cpy".
       COPY "LAYOUT-A.cpy".
       COPY "LAYOUT-B.cpy".
       COPY "LAYOUT-C.cpy".
       COPY "CHILD-AREA.cpy".
       COPY "LAYOUT-A.cpy".
       COPY "LAYOUT-B.cpy".
       COPY "LAYOUT-C.cpy".
       PROCEDURE DIVISION USING COMMON-AREA CHILD-AREA.
           GOBACK.
EOF
cobc -fsyntax-only -Wall -I "$prefix/include/modcall/cobol" "$work/copybooks.cob" ||
  fail "the installed copybooks do not compile"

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
grep -q "^Número de série  *KS23A00012345$" <<<"$page" || fail "the example's parameters: $page"
page=$(query_page "$prefix")
grep -q "^Status do Número de Série$" <<<"$page" || fail "the moved prefix was changed: $page"

# The example with a window of its own through the CMake package: its
# screen set beside it in its tree, which goes in front of the installed one.
cmake -S "$source/examples/window-module" -B "$work/window" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
cmake --build "$work/window" >/dev/null
window=$work/window/modules
[ -f "$window/PGMS/KST/KSTP2234.toml" ] || fail "the window example's set is not beside it"
"$prefix/$BINDIR/consulta" --check-screen-set "$window/PGMS/KST/KSTP2234.toml" ||
  fail "the window example's set does not pass the check"
printf 'type KS23A00012345\nleave\nchoose 4\nquery\ntype 24\ncalcular\nvoltar\nquit\n' \
  >"$work/window.script"
shown=$(APP_MODULE_ROOT="$window:$prefix/$MODULEDIR" "$prefix/$BINDIR/consulta" \
  --script "$work/window.script")
grep -q "^  Garantia até:         02/03/2026$" <<<"$shown" ||
  fail "the window example did not show its window: $shown"

# The same module through the pkg-config files alone, put in front of the
# moved tree on the module search path.
export PKG_CONFIG_PATH=$prefix/$PKGCONFIGDIR
gcc_flags=
[ "$cxx_id" = GNU ] && gcc_flags=$(pkg-config --variable=module_cflags_gcc modcall)
mkdir -p "$work/pc-modules/PGMS/KST"
module=$work/pc-modules/PGMS/KST/KSTP2239.so
# shellcheck disable=SC2046,SC2086
"$cxx" $(pkg-config --cflags --libs appscreen) $gcc_flags -shared -o "$module" \
  "$source/examples/query-module/status.cpp"
[ "$(nm -D --defined-only "$module" | awk '{print $3}')" = KSTP2239 ] ||
  fail "the module built through appscreen.pc exports more than its entry"
needed=$(readelf -d "$module" | grep NEEDED)
for library in ${RUNTIME_SONAMES//,/ } libc.so.6; do
  grep -q "\[$library\]" <<<"$needed" || fail "the module built through appscreen.pc lacks $library"
done
page=$(APP_MODULE_ROOT="$work/pc-modules:$prefix/$MODULEDIR" query_page "$prefix")
grep -q "^Status do Número de Série (módulo de exemplo)$" <<<"$page" ||
  fail "the module built through appscreen.pc was not launched: $page"

# The COBOL example through the CMake package and the installed copybooks,
# its message box found by libcob in the moved tree.
cmake -S "$source/examples/cobol-module" -B "$work/cobol" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cobol" >/dev/null
printf 'type KS23A00012345\nleave\nchoose 5\nquery\nquit\n' >"$work/customer.script"
out=$(APP_MODULE_ROOT="$work/cobol/modules:$prefix/$MODULEDIR" \
  COB_LIBRARY_PATH="$prefix/$MODULEDIR/PGMS" "$prefix/$BINDIR/consulta" --script "$work/customer.script")
grep -q "^!!! Aviso: Cliente 00417: pessoa física$" <<<"$out" ||
  fail "the COBOL example built with the package was not launched: $out"

# A user's project: an unknown component is refused by name, and a module
# named after another entry than its sources define fails its build.
user=$source/tests/install/package-user
user_cmake() { cmake -S "$user" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" "$@" 2>&1; }
out=$(user_cmake -B "$work/user-component" -DCOMPONENTS="appscreen;nosuch") &&
  fail "find_package took the component nosuch"
grep -q 'modcall has no component "nosuch"' <<<"$out" || fail "no reason for the component: $out"
user_cmake -B "$work/user-entry" -DWRONG_ENTRY=ON -DEXAMPLE_DIR="$source/examples/query-module" \
  >/dev/null || fail "the user's project does not configure"
out=$(cmake --build "$work/user-entry" -- -k 2>&1) && fail "modules over other entries were built"
out=$(tr -s ' \n' ' ' <<<"$out")  # (CMake wraps the message's lines)
grep -q "KSTP2231.so must export its entry KSTP2231 .*its sources define KSTP2239" <<<"$out" ||
  fail "the wrong entry's message: $out"
grep -q "KSTP2236.so must export its entry KSTP2236, but exports KSTP2235" <<<"$out" ||
  fail "the wrong COBOL entry's message: $out"

# Its host, installed into a copy of the prefix that is then moved again.
cp -a "$prefix" "$work/host-prefix"
user_cmake -B "$work/user-host" -DCMAKE_PREFIX_PATH="$work/host-prefix" \
  -DCMAKE_INSTALL_PREFIX="$work/host-prefix" -DCMAKE_CXX_FLAGS="$HOST_FLAGS" >/dev/null || fail "the host does not configure"
cmake --build "$work/user-host" >/dev/null
cmake --install "$work/user-host" >/dev/null
mv "$work/host-prefix" "$work/host-moved"
# The same host through modcall.pc, put into the prefix's programs, runs
# too once the prefix has moved once more.
pc() { PKG_CONFIG_PATH=$work/host-moved/$PKGCONFIGDIR pkg-config "$@" modcall; }
# shellcheck disable=SC2046,SC2086
"$cxx" $HOST_FLAGS $(pc --cflags --libs) $(pc --variable=host_ldflags) -o "$work/host-moved/$BINDIR/date-host-pc" \
  "$user/date_host.cpp"
mv "$work/host-moved" "$work/host-moved-again"
for host in date-host date-host-pc; do
  out=$("$work/host-moved-again/$BINDIR/$host") || fail "the installed $host does not run: $out"
  grep -q "^rc=0 \[[^ ]" <<<"$out" || fail "the installed $host's call of UTGETDAT: $out"
done

# A module of the site's, installed by its project into the site's root
# beside the moved tree: the window launches it in place of the package's
# own without APP_MODULE_ROOT, unless anyone may write to that root.
site=$prefix/$MODULEDIR-site
user_cmake -B "$work/user-site" -DSITE_MODULE=ON -DEXAMPLE_DIR="$source/examples/query-module" \
  -DCMAKE_INSTALL_PREFIX="$work/user-site-prefix" >/dev/null || fail "the site module does not configure"
cmake --build "$work/user-site" >/dev/null
cmake --install "$work/user-site" >/dev/null
[ -f "$site/PGMS/KST/KSTP2239.so" ] || fail "the site module is not in $site"
page=$(query_page "$prefix")
grep -q "^Status do Número de Série (módulo de exemplo)$" <<<"$page" ||
  fail "the site module was not launched: $page"
chmod o+w "$site"
page=$(query_page "$prefix" 2>"$work/site.err")
grep -q "^Status do Número de Série$" <<<"$page" || fail "a site root anyone may write to was searched: $page"
grep -q "site module root .*/$MODULEDIR-site is writable by everyone" "$work/site.err" ||
  fail "no word of the refused site root: $(cat "$work/site.err")"
chmod o-w "$site"

rm -rf "$work"
