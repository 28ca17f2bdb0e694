#!/usr/bin/env bash
# Runs the whole test command (test.sh: the sanitizer build, the booted tests
# against the optimised board, the ThreadSanitizer tests) RUNS times in a row
# (default 3) with a CPU hog on every core (stress-ng): tests must wait on
# conditions and the firmware's clock, never on the wall clock, so a loaded
# machine may slow them but not fail them. Stops at the first run that
# fails. Arguments go to every ctest run (e.g. -R name).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install.sh
RUNS=${RUNS:-3}

stress-ng --cpu 0 --quiet &
hog=$!
trap 'kill "$hog" 2>/dev/null; wait "$hog" 2>/dev/null || true' EXIT

for run in $(seq 1 "$RUNS"); do
  echo "== run $run of $RUNS, every core loaded"
  bash scripts/test.sh "$@" || { echo "== run $run failed"; exit 1; }
done
echo "== $RUNS runs passed under load"
