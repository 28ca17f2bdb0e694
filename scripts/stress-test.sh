#!/usr/bin/env bash
# Runs the whole test suite RUNS times in a row (default 3) with a CPU hog on
# every core (stress-ng), on the sanitizer build of test.sh: tests must wait
# on conditions and the firmware's clock, never on the wall clock, so a
# loaded machine may slow them but not fail them. Stops at the first run
# that fails. Arguments go to ctest (e.g. -R name).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install.sh
ROOT=$PWD
BUILD=${BUILD_DIR:-build-test}
JOBS=${JOBS:-$(nproc)}
RUNS=${RUNS:-3}

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSWFW_TESTS=ON -DSWFW_SANITIZE=ON -DSWFW_TSAN=OFF
cmake --build "$BUILD" -j "$JOBS"

stress-ng --cpu 0 --quiet &
hog=$!
trap 'kill "$hog" 2>/dev/null; wait "$hog" 2>/dev/null || true' EXIT

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
for run in $(seq 1 "$RUNS"); do
  echo "== run $run of $RUNS, every core loaded"
  (cd "$BUILD" && ctest --output-on-failure -j "$JOBS" "$@") || { echo "== run $run failed"; exit 1; }
done
echo "== $RUNS runs passed under load"
