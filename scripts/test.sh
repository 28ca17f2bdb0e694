#!/usr/bin/env bash
# Installs what is missing, builds optimised (as users run it: -O2 shows
# faults -O0 hides) with AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer and runs every test; runs the tests that boot
# switchfw again against the plain optimised board; then builds the tests that
# run several threads with ThreadSanitizer and runs those. Arguments go to
# every ctest run (e.g. -R name).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install.sh
ROOT=$PWD
BUILD=${BUILD_DIR:-build-test}
TSAN_BUILD=${TSAN_BUILD_DIR:-build-tsan}
JOBS=${JOBS:-$(nproc)}
COMMON=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSWFW_TESTS=ON)

cmake -S . -B "$BUILD" "${COMMON[@]}" -DSWFW_SANITIZE=ON -DSWFW_TSAN=OFF
cmake --build "$BUILD" -j "$JOBS"
rc=0
(
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  cd "$BUILD" && ctest --output-on-failure -j "$JOBS" "$@"
) || rc=1

# The tests that boot switchfw once more, against the optimised board that
# run.sh builds and users run: the sanitizers change the code the compiler
# makes, and a compiler fault can show only without them.
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=Release -DSWFW_TESTS=OFF
cmake --build build-run -j "$JOBS" --target switchfw switchfw_image
(
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0}
  export SWFW_SWITCHFW=$ROOT/build-run/switchfw
  cd "$BUILD" && ctest --output-on-failure -j "$JOBS" -L booted "$@"
) || rc=1

cmake -S . -B "$TSAN_BUILD" "${COMMON[@]}" -DSWFW_SANITIZE=OFF -DSWFW_TSAN=ON
cmake --build "$TSAN_BUILD" -j "$JOBS" --target threaded_tests
(
  export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$ROOT/scripts/tsan.supp}
  cd "$TSAN_BUILD" && ctest --output-on-failure -j "$JOBS" -L threads "$@"
) || rc=1
exit $rc
