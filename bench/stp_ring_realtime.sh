#!/usr/bin/env bash
# The ring test of tests/system/stp_ring_test.py in real time (time scale 1)
# over every ordering of the bridge priorities, three and four boards, RSTP
# and MSTP: prints each cut, restore and root failure with its outage in
# hellos and in seconds (at scale 1, board and wall-clock seconds agree).
# A benchmark: takes about an hour; never run as a test. Needs root.
# Usage: bench/stp_ring_realtime.sh [more stp_ring_test.py options]
set -euo pipefail
cd "$(dirname "$0")/.."
SWITCHFW=${SWITCHFW:-build-run/switchfw}
SEED=${SEED:-build-test/tests/system/rstp_seed_state}
rc=0
for boards in 3 4; do
  python3 tests/system/stp_ring_test.py --switchfw "$SWITCHFW" --seed "$SEED" --boards "$boards" \
    --orderings all --time-scale 1 --verbose "$@" || rc=1
done
exit $rc
