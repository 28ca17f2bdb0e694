#!/usr/bin/env bash
# Frames per second from one attached interface to another through switchfw,
# beside a Linux bridge between the same kind of veth pairs. Needs root.
#   bash bench/forwarding_bench.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
SECS=${1:-5}
BUILD=${BUILD_DIR:-build-bench}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSWFW_TESTS=OFF -DSWFW_BENCH=ON >/dev/null
cmake --build "$BUILD" -j "${JOBS:-3}" --target switchfw frame_blast >/dev/null
BLAST=$PWD/$BUILD/bench/frame_blast
SWFW=$PWD/$BUILD/switchfw
T=swb$$
STATE=$(mktemp -d)
cleanup() {
  [ -n "${SWPID:-}" ] && kill "$SWPID" 2>/dev/null || true
  for n in sw a b; do ip netns del $T$n 2>/dev/null || true; done
  rm -rf "$STATE"
}
trap cleanup EXIT

ip netns add ${T}sw
for h in a b; do
  ip netns add $T$h
  ip link add p$h netns ${T}sw type veth peer name eth0 netns $T$h
  ip netns exec $T$h ip link set eth0 up
  ip netns exec ${T}sw ip link set p$h up
  ip netns exec $T$h sysctl -qw net.ipv6.conf.all.disable_ipv6=1
done
ip netns exec ${T}sw sysctl -qw net.ipv6.conf.all.disable_ipv6=1
sleep 1

run() {  # prints sent and received frames of one run
  ip netns exec ${T}b "$BLAST" recv eth0 "$((SECS + 1))" >"$STATE/recv" &
  local rp=$!
  sleep 0.3
  local sent
  sent=$(ip netns exec ${T}a "$BLAST" send eth0 "$SECS")
  wait $rp
  echo "$sent $(cat "$STATE/recv")"
}

ip netns exec ${T}sw "$SWFW" --state "$STATE/state" --port-offset 39000 --port 1=pa --port 2=pb >/dev/null &
SWPID=$!
sleep 1
read -r s_sent s_recv < <(run)
kill $SWPID; wait $SWPID 2>/dev/null || true; SWPID=

ip netns exec ${T}sw ip link add br0 type bridge
ip netns exec ${T}sw ip link set pa master br0
ip netns exec ${T}sw ip link set pb master br0
ip netns exec ${T}sw ip link set br0 up
sleep 1
read -r b_sent b_recv < <(run)

awk -v s="$SECS" -v ss="$s_sent" -v sr="$s_recv" -v bs="$b_sent" -v br="$b_recv" 'BEGIN {
  printf "%-10s %14s %14s %14s\n", "path", "offered fps", "forwarded fps", "delivered %";
  printf "%-10s %14.0f %14.0f %13.1f%%\n", "switchfw", ss / s, sr / s, ss ? 100 * sr / ss : 0;
  printf "%-10s %14.0f %14.0f %13.1f%%\n", "bridge", bs / s, br / s, bs ? 100 * br / bs : 0;
  printf "switchfw / bridge forwarded: %.3f\n", br ? sr / br : 0 }'
