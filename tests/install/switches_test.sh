#!/bin/bash
# The source tree built as a library user builds it, with none of the tools
# of its tests within reach (GoogleTest and Google Benchmark disabled, cobc
# never looked for):
#   standalone    configured with BUILD_TESTING=OFF, it builds consulta and
#                 the modules, and the window runs on them;
#   subdirectory  taken in by another project through add_subdirectory, that
#                 project's own tests switched on, it builds that project's
#                 module against modcall::modcall and adds no test of its own.
#
#   switches_test.sh MODE SOURCE_DIR WORK_DIR CXX_COMPILER
set -euo pipefail
mode=$1 source=$2 work=$3 cxx=$4
unset APP_MODULE_ROOT APP_MODULE_TRACE

fail() { echo "FAILED: $*" >&2; exit 1; }

# configure <source> <build> [<cmake options>...]
configure() {
  cmake -S "$1" -B "$2" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON "${@:3}" >"$work/configure.log" 2>&1 ||
    fail "the tree does not configure: $(tail -20 "$work/configure.log")"
  local found
  found=$(grep -E '^(COBC|MODCALL_COBC|APP_COBOL)[:=]' "$2/CMakeCache.txt") &&
    fail "looked for a tool of the tests: $found"
  return 0
}

rm -rf "$work"
mkdir -p "$work"
case $mode in
standalone)
  configure "$source" "$work/build" -DBUILD_TESTING=OFF
  cmake --build "$work/build" -j 6 >"$work/build.log" 2>&1 ||
    fail "the tree does not build: $(tail -20 "$work/build.log")"
  screens=$("$work/build/consulta" --script "$source/examples/consulta.script")
  grep -qx "Status do Número de Série" <<<"$screens" || fail "the window on the modules: $screens"
  ;;
subdirectory)
  configure "$source/tests/install/subdirectory-user" "$work/user" -DCONSULTA_SOURCE_DIR="$source"
  cmake --build "$work/user" --target KSTP2298 -j 6 >"$work/build.log" 2>&1 ||
    fail "the module does not build: $(tail -20 "$work/build.log")"
  module=$work/user/KSTP2298.so
  nm -D --defined-only "$module" | grep -qw KSTP2298 || fail "the module does not export KSTP2298"
  readelf -d "$module" | grep -q 'NEEDED.*\[libmodcall\.so\.1\]' || fail "the module lacks libmodcall"
  tests=$(ctest --test-dir "$work/user" -N)
  grep -qx "Total Tests: 0" <<<"$tests" || fail "tests of the tree were added: $tests"
  ;;
*) fail "no mode $mode" ;;
esac
echo "$mode: built"
