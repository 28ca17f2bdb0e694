#!/usr/bin/env bash
# Speed of the SNMP agent beside Debian's snmpd, in one run: a v2c walk of
# each agent's whole tree with the snmp tools (GETNEXT, numeric OIDs), as
# varbinds per second, and the ratio switchfw / snmpd (goal 1.0x or better).
# switchfw's tables come from the tests' seed program. Needs snmpd and the
# snmp tools. Figures come from one run on one machine; never a test.
#   bash bench/snmp_walk_bench.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
ROUNDS=${1:-3}
BUILD=${BUILD_DIR:-build-bench}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSWFW_TESTS=ON -DSWFW_BENCH=ON >/dev/null
cmake --build "$BUILD" -j "${JOBS:-3}" --target switchfw snmp_seed_state >/dev/null
SWFW=$PWD/$BUILD/switchfw
SEED=$PWD/$BUILD/tests/system/snmp_seed_state
OFFSET=${OFFSET:-27000}
SW_PORT=$((OFFSET + 161))
D_PORT=${SNMPD_PORT:-27999}
WORK=$(mktemp -d)
SWPID=
DPID=
cleanup() {
  [ -n "$SWPID" ] && kill "$SWPID" 2>/dev/null || true
  [ -n "$DPID" ] && kill "$DPID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

"$SEED" "$WORK/state" 00:11:22:33:44:55 127.0.0.1 benchpass1 >/dev/null
# The console's input stays open (its end would switch the board off): a
# FIFO this shell holds open, so no helper process outlives the run; $! is
# switchfw itself, so the clean-up ends it.
mkfifo "$WORK/console"
exec 3<>"$WORK/console"
"$SWFW" --state "$WORK/state" --port-offset "$OFFSET" <"$WORK/console" >"$WORK/switchfw.log" 2>&1 &
SWPID=$!
printf 'rocommunity pubtest 127.0.0.1\nagentaddress udp:127.0.0.1:%s\n' "$D_PORT" >"$WORK/snmpd.conf"
snmpd -f -Lf "$WORK/snmpd.log" -C -c "$WORK/snmpd.conf" -p "$WORK/snmpd.pid" &
DPID=$!

ready() { snmpget -On -m '' -v2c -c pubtest -t 1 -r 0 "$1" 1.3.6.1.2.1.1.1.0 >/dev/null 2>&1; }
for agent in "udp:127.0.0.1:$SW_PORT" "udp:127.0.0.1:$D_PORT"; do
  for _ in $(seq 120); do ready "$agent" && break; sleep 0.5; done
  ready "$agent" || { echo "agent $agent does not answer" >&2; exit 1; }
done

# Best of ROUNDS walks: varbinds, seconds, varbinds per second.
walk() {
  local best_rate=0 best_n=0 best_s=0
  for _ in $(seq "$ROUNDS"); do
    local t0 t1 n
    t0=$(date +%s.%N)
    n=$(snmpwalk -On -m '' -v2c -c pubtest -t 5 -r 1 "$1" .1 2>/dev/null | wc -l)
    t1=$(date +%s.%N)
    local s rate
    s=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')
    rate=$(awk -v n="$n" -v s="$s" 'BEGIN { print n / s }')
    if awk -v r="$rate" -v b="$best_rate" 'BEGIN { exit !(r > b) }'; then best_rate=$rate; best_n=$n; best_s=$s; fi
  done
  printf '%s %s %s\n' "$best_n" "$best_s" "$best_rate"
}

read -r SW_N SW_S SW_RATE < <(walk "udp:127.0.0.1:$SW_PORT")
read -r D_N D_S D_RATE < <(walk "udp:127.0.0.1:$D_PORT")
printf '%-10s %10s %10s %14s\n' agent varbinds seconds varbinds/s
printf '%-10s %10d %10.2f %14.0f\n' switchfw "$SW_N" "$SW_S" "$SW_RATE"
printf '%-10s %10d %10.2f %14.0f\n' snmpd "$D_N" "$D_S" "$D_RATE"
printf 'ratio switchfw/snmpd: %.2fx\n' "$(awk -v a="$SW_RATE" -v b="$D_RATE" 'BEGIN { print a / b }')"
