#!/usr/bin/env bash
# Installs what is missing, builds every target with AddressSanitizer and UndefinedBehaviorSanitizer
# (warnings are errors), builds the browser build, and runs every test. Ends with CTest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
build=build/test
# The benchmarks are built too, so that a change that breaks them fails here.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOLVANE_SANITIZE=ON -DZOLVANE_WERROR=ON \
      -DZOLVANE_DEVELOPER=ON -DZOLVANE_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j "$jobs"
# The phone build and what its browser test needs (the test itself runs with the others below).
scripts/web-test.sh --prepare
# intercept_tls_get_addr=0: LeakSanitizer's record of the dynamic TLS of libraries loaded at run time
# (Mesa's, under EGL) can hold a bogus range on this glibc, and its leak check then crashes at exit
# ("Tracer caught signal 11") whatever the code; that TLS is the system's, not ours.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Leaks inside system libraries only; see the file.
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan-suppressions.txt:print_suppressions=0
ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
