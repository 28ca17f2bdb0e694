#!/usr/bin/env bash
# Speed of the simulated board, each figure beside its peer's, in one table:
#  - frames/s forwarded between two veth-attached hosts by switchfw and by a
#    Linux bridge between the same kind of veth pairs (60- and 1500-byte
#    frames, broadcast and learnt unicast), and what switchfw delivers when
#    offered what the bridge was offered;
#  - ping round trip (p50 of 1,000) through either;
#  - TCP throughput of one iperf3 stream through either, the hosts' veths
#    with their default offloads (TSO/GSO on);
#  - the CPU receive path (cpu_path_bench, 64-byte frames);
#  - the CPU an idle board with factory settings uses over 30 s, beside
#    what the host charges for bare threads that wake as often (wake_floor);
#  - the firmware threads that carry their own name.
# Needs root. Figures come from one run on one machine; never a test.
#   bash bench/forwarding_bench.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
SECS=${1:-3}
IDLE_SECS=${IDLE_SECS:-30}
BUILD=${BUILD_DIR:-build-bench}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSWFW_TESTS=OFF -DSWFW_BENCH=ON >/dev/null
cmake --build "$BUILD" -j "${JOBS:-3}" --target switchfw frame_blast cpu_path_bench wake_floor >/dev/null
BLAST=$PWD/$BUILD/bench/frame_blast
SWFW=$PWD/$BUILD/switchfw
CPUPATH=$PWD/$BUILD/bench/cpu_path_bench
WAKEFLOOR=$PWD/$BUILD/bench/wake_floor
T=swb$$
STATE=$(mktemp -d)
SWPID=
cleanup() {
  [ -n "$SWPID" ] && kill "$SWPID" 2>/dev/null || true
  for n in sw a b; do ip netns del $T$n 2>/dev/null || true; done
  rm -rf "$STATE"
}
trap cleanup EXIT

ip netns add ${T}sw
n=1
for h in a b; do
  ip netns add $T$h
  ip link add p$h netns ${T}sw type veth peer name eth0 netns $T$h
  ip netns exec $T$h sysctl -qw net.ipv6.conf.all.disable_ipv6=1
  ip netns exec $T$h ip addr add 10.98.0.$n/24 dev eth0
  ip netns exec $T$h ip link set eth0 up
  ip netns exec ${T}sw ip link set p$h up
  n=$((n + 1))
done
ip netns exec ${T}sw sysctl -qw net.ipv6.conf.all.disable_ipv6=1
sleep 1

fwd() {  # BYTES UNICAST(0/1) [RATE]: prints frames sent and received
  ip netns exec ${T}b "$BLAST" recv eth0 "$((SECS + 1))" >"$STATE/recv" &
  local rp=$!
  sleep 0.5  # the receiver's first hello is out: it is learnt
  local sent
  if [ "$2" = 1 ]; then
    sent=$(ip netns exec ${T}a env DST=1 "$BLAST" send eth0 "$SECS" "$1" ${3:-})
  else
    sent=$(ip netns exec ${T}a "$BLAST" send eth0 "$SECS" "$1" ${3:-})
  fi
  wait $rp
  echo "$sent $(cat "$STATE/recv")"
}

ping_p50() {  # round trip in microseconds, median of 1,000 pings a -> b
  ip netns exec ${T}a ping -c 1000 -i 0.002 -W 1 10.98.0.2 2>/dev/null |
    sed -n 's/.*time=\([0-9.]*\) ms.*/\1/p' | sort -n |
    awk '{v[NR] = $1} END { if (NR) printf "%.0f\n", 1000 * v[int((NR + 1) / 2)]; else print 0 }'
}

tcp_mbps() {  # Mbit/s of one TCP stream a -> b received, and the sender's retransmits
  ip netns exec ${T}b iperf3 -s -1 -p 5299 >/dev/null 2>&1 &
  local sp=$!
  for _ in $(seq 100); do
    ip netns exec ${T}b ss -Hltn 'sport = :5299' | grep -q . && break
    sleep 0.1
  done
  ip netns exec ${T}a iperf3 -c 10.98.0.2 -p 5299 -t "$SECS" -f m 2>/dev/null | awk '
    / sender$/ { for (i = 1; i < NF; ++i) if ($i == "Mbits/sec") r = $(i + 1) }
    / receiver$/ { for (i = 2; i < NF; ++i) if ($i == "Mbits/sec") v = $(i - 1) }
    END { print v + 0, r + 0 }'
  wait $sp 2>/dev/null || true
}

start_switchfw() {
  rm -rf "$STATE/state"
  ip netns exec ${T}sw "$SWFW" --state "$STATE/state" --port-offset 39000 --port 1=pa --port 2=pb \
    </dev/null >"$STATE/swfw.log" 2>&1 &
  SWPID=$!
  # Up when the start-up has printed the management address.
  for _ in $(seq 600); do
    grep -q "Network interface status" "$STATE/swfw.log" && break
    sleep 0.1
  done
  sleep 1
}
stop_switchfw() {
  kill "$SWPID"
  wait "$SWPID" 2>/dev/null || true
  SWPID=
}
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

CASES="60:0 1500:0 60:1 1500:1"
declare -A S_SENT S_RECV B_SENT B_RECV P_SENT P_RECV

# switchfw: forwarding and latency, then the idle board (a fresh one).
start_switchfw
for c in $CASES; do read -r S_SENT[$c] S_RECV[$c] < <(fwd "${c%:*}" "${c#*:}"); done
S_PING=$(ping_p50)
read -r S_TCP S_RETR < <(tcp_mbps)
stop_switchfw
start_switchfw
THREADS=$(for t in /proc/$SWPID/task/*; do cat "$t/comm"; done)
t0=$(cpu_ticks "$SWPID")
sleep "$IDLE_SECS"
t1=$(cpu_ticks "$SWPID")
stop_switchfw
HZ=$(getconf CLK_TCK)
IDLE=$(awk -v d=$((t1 - t0)) -v hz="$HZ" -v s="$IDLE_SECS" 'BEGIN { printf "%.2f", 100 * d / hz / s }')
NTHREADS=$(echo "$THREADS" | wc -l)
# The process's first thread is the board's main(); every other one is named.
NNAMED=$(echo "$THREADS" | tail -n +2 | grep -vcx switchfw || true)

# The Linux bridge on the same pairs.
ip netns exec ${T}sw ip link add br0 type bridge
ip netns exec ${T}sw ip link set pa master br0
ip netns exec ${T}sw ip link set pb master br0
ip netns exec ${T}sw ip link set br0 up
sleep 1
for c in $CASES; do read -r B_SENT[$c] B_RECV[$c] < <(fwd "${c%:*}" "${c#*:}"); done
B_PING=$(ping_p50)
read -r B_TCP B_RETR < <(tcp_mbps)
ip netns exec ${T}sw ip link del br0

# switchfw offered what the bridge was offered.
start_switchfw
for c in $CASES; do
  read -r P_SENT[$c] P_RECV[$c] < <(fwd "${c%:*}" "${c#*:}" $((B_SENT[$c] / SECS)))
done
stop_switchfw

FLOOR=$("$WAKEFLOOR" 10 | sed -n 's/^wake_floor: \([0-9.]*\) .*/\1/p')
# The best of three runs: on a shared host a run can lose its CPUs to others.
CPU_FPS=$(for _ in 1 2 3; do "$CPUPATH" 3 64 | sed -n 's/^cpu_path_bench: \([0-9]*\) frames\/s.*/\1/p'; done |
  sort -n | tail -1)

{
  printf "%-36s %14s %14s %8s  %s\n" "figure" "switchfw" "peer" "ratio" "target"
  for c in $CASES; do
    kind=broadcast
    [ "${c#*:}" = 1 ] && kind="learnt unicast"
    name="fwd ${c%:*}B $kind fps"
    awk -v n="$name" -v s="${S_RECV[$c]}" -v b="${B_RECV[$c]}" -v t="$SECS" 'BEGIN {
      printf "%-36s %14.0f %14.0f %8.2f  %s\n", n, s / t, b / t, b ? s / b : 0, "ratio >= 1.0 (peer: bridge)" }'
    awk -v n="  offered fps" -v s="${S_SENT[$c]}" -v b="${B_SENT[$c]}" -v t="$SECS" 'BEGIN {
      printf "%-36s %14.0f %14.0f\n", n, s / t, b / t }'
    awk -v n="  delivered % at the bridge's load" -v ps="${P_SENT[$c]}" -v pr="${P_RECV[$c]}" \
        -v bs="${B_SENT[$c]}" -v br="${B_RECV[$c]}" 'BEGIN {
      printf "%-36s %13.1f%% %13.1f%% %8s  %s\n", n, ps ? 100 * pr / ps : 0, bs ? 100 * br / bs : 0, "",
             "no less than the bridge" }'
  done
  awk -v s="$S_PING" -v b="$B_PING" 'BEGIN {
    printf "%-36s %14d %14d %8.2f  %s\n", "ping round trip p50 (us)", s, b, b ? s / b : 0, "ratio <= 2.0 (peer: bridge)" }'
  awk -v s="$S_TCP" -v b="$B_TCP" 'BEGIN {
    printf "%-36s %14.0f %14.0f %8.2f  %s\n", "TCP Mbit/s, iperf3, offloads on", s, b, b ? s / b : 0,
           ">= 100, the port speed (peer: bridge)" }'
  printf "%-36s %14s %14s %8s  %s\n" "  TCP retransmits" "$S_RETR" "$B_RETR" "" "0 (peer: bridge)"
  printf "%-36s %14s %14s %8s  %s\n" "CPU receive path fps (64B)" "$CPU_FPS" "200000" \
    "$(awk -v s="$CPU_FPS" 'BEGIN { printf "%.2f", s / 200000 }')" ">= 200000 (peer: target)"
  printf "%-36s %13s%% %13s%% %8s  %s\n" "idle CPU, ${IDLE_SECS} s, factory settings" "$IDLE" "$FLOOR" \
    "$(awk -v s="$IDLE" -v f="$FLOOR" 'BEGIN { printf "%.2f", f ? s / f : 0 }')" \
    "<= 1% of a core (peer: bare threads waking as often)"
  printf "%-36s %14s %14s %8s  %s\n" "named firmware threads" "$NNAMED" "$((NTHREADS - 1))" "" \
    "all (peer: threads besides main)"
}
echo "thread names: $(echo "$THREADS" | tail -n +2 | sort | uniq -c | awk '{$1 = $1; print}' | paste -sd, -)"
