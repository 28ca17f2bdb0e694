#!/usr/bin/env bash
# TCP to the board's own address in lab mode, from a host on port 1 through
# the switch chip, its management port, the CPU MAC's receive ring and
# "eth1" (the TAP): one iperf3 stream to a server in the board's namespace
# (Mbit/s and the sender's retransmits), and the time of a web firmware
# upload of the build's upgrade image (curl -F to fupgrade.cgi), beside the
# same upload in the default mode through loopback. Needs root, iperf3 and
# curl. Figures come from one run on one machine; never a test.
#   bash bench/cpu_tcp_bench.sh [SECONDS]
# Builds an optimised switchfw and its image (build-bench) and the seed
# program of a test build (build-test) unless BUILD_DIR / SEED are given.
set -euo pipefail
cd "$(dirname "$0")/.."
SECS=${1:-5}
BUILD=${BUILD_DIR:-build-bench}
SEED=${SEED:-}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSWFW_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "${JOBS:-3}" --target switchfw switchfw_image >/dev/null
if [ -z "$SEED" ]; then
  cmake --build build-test -j "${JOBS:-3}" --target web_seed_state >/dev/null
  SEED=$PWD/build-test/tests/system/web_seed_state
fi
SWFW=$PWD/$BUILD/switchfw
IMG=$PWD/$BUILD/switchfw.img
T=ctb$$
D=$(mktemp -d)
SWPID= IPID=
cleanup() {
  [ -n "$IPID" ] && kill "$IPID" 2>/dev/null || true
  [ -n "$SWPID" ] && kill "$SWPID" 2>/dev/null || true
  wait 2>/dev/null || true
  ip netns del ${T}h 2>/dev/null || true
  ip link del ${T}p 2>/dev/null || true
  rm -rf "$D"
}
trap cleanup EXIT

login() {  # BASE [NETNS...]: the session cookie, empty while refused
  "${@:2}" curl -s -m 5 -i -d 'user=admin&pass=sesame&vtime=1000' "$1/login.cgi" 2>/dev/null |
    sed -n 's/.*Switch=\([0-9A-F]*\);.*/\1/p' | head -1 || true
}
upload_secs() {  # BASE COOKIE [NETNS...]: seconds of one upload of the image
  local t0 t1
  t0=$(date +%s.%N)
  "${@:3}" curl -s -m 300 -o /dev/null -b "Switch=$2" -F "firmware=@$IMG" "$1/fupgrade.cgi" || true
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f\n", b - a }'
}
start_board() {  # ARGS...: a fresh board with the seeded password
  rm -rf "$D/state"
  "$SEED" "$D/state" password=sesame >/dev/null
  "$SWFW" --state "$D/state" --exit-on-reset "$@" </dev/null >"$D/console.txt" 2>&1 &
  SWPID=$!
}
stop_board() {
  kill "$SWPID" 2>/dev/null || true
  wait "$SWPID" 2>/dev/null || true
  SWPID=
}

# Default mode: the upload through loopback.
OFF=$((30000 + ($$ % 200) * 100))
start_board --port-offset "$OFF"
BASE=http://127.0.0.1:$((OFF + 80))
for _ in $(seq 300); do C=$(login "$BASE"); [ -n "$C" ] && break; sleep 0.1; done
LOOP_UP=$(upload_secs "$BASE" "$C")
stop_board

# Lab mode: a host on port 1.
ip netns add ${T}h
ip link add ${T}p type veth peer name eth0 netns ${T}h
sysctl -qw net.ipv6.conf.${T}p.disable_ipv6=1
ip netns exec ${T}h sysctl -qw net.ipv6.conf.all.disable_ipv6=1
ip netns exec ${T}h ip addr add 192.168.1.10/24 dev eth0
ip netns exec ${T}h ip link set eth0 up
ip link set ${T}p up
start_board --netns ${T}b --port 1=${T}p
H="ip netns exec ${T}h"
for _ in $(seq 300); do $H ping -c1 -W1 192.168.1.254 >/dev/null 2>&1 && break; sleep 0.2; done
PING=$($H ping -c 20 -i 0.05 192.168.1.254 | sed -n 's/.*= [0-9.]*\/\([0-9.]*\)\/.*/\1/p')
ip netns exec ${T}b iperf3 -s -1 -p 5299 >/dev/null 2>&1 &
IPID=$!
for _ in $(seq 100); do ip netns exec ${T}b ss -Hltn 'sport = :5299' | grep -q . && break; sleep 0.1; done
read -r TCP RETR < <($H iperf3 -c 192.168.1.254 -p 5299 -t "$SECS" -f m 2>/dev/null | awk '
  / sender$/ { for (i = 1; i < NF; ++i) if ($i == "Mbits/sec") r = $(i + 1) }
  / receiver$/ { for (i = 2; i < NF; ++i) if ($i == "Mbits/sec") v = $(i - 1) }
  END { print v + 0, r + 0 }')
wait "$IPID" 2>/dev/null || true
IPID=
BASE=http://192.168.1.254
for _ in $(seq 100); do C=$(login "$BASE" $H); [ -n "$C" ] && break; sleep 0.2; done
LAB_UP=$(upload_secs "$BASE" "$C" $H)
stop_board

printf "%-40s %10s  %s\n" "figure" "switchfw" "target"
printf "%-40s %10s  %s\n" "ping to 192.168.1.254, avg ms" "$PING" ""
printf "%-40s %10s  %s\n" "TCP to 192.168.1.254, iperf3 Mbit/s" "$TCP" ">= 100"
printf "%-40s %10s  %s\n" "  sender retransmits" "$RETR" ""
printf "%-40s %10s  %s\n" "web upload, lab mode, s" "$LAB_UP" "<= 3"
printf "%-40s %10s  %s\n" "web upload, default mode (loopback), s" "$LOOP_UP" ""
echo "image: $(wc -c <"$IMG") bytes"
