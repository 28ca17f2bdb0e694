#!/usr/bin/env python3
"""Three switchfw boards in an RSTP ring, two hosts, frames both ways.

    A.1 - B.2    B.1 - C.2    C.1 - A.2      (veth pairs)
    host ha on A.3, host hc on C.3           (network namespaces)

A is root (priority 4096), B and C keep the factory priority; the times are
the factory ones. Each host sends a numbered frame to the other every
millisecond; each counts what it receives, and a missing run of numbers is
an outage of that many milliseconds.

  ring   (default) cuts and restores the A-C link --cycles times and prints
         the outage of each direction at each cut and restore, then
         min/median/max.
  soak   runs --minutes with traffic flowing and no cuts, and prints every
         minute each board's CPU time (seconds used in that minute) and
         resident memory.

Needs root, iproute2 and network namespaces. A benchmark: never run as a test.
Usage: bench/rstp_ring.py [ring|soak] [--switchfw PATH] [--seed PATH] ...
"""
import argparse
import os
import shutil
import signal
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time

ETH_TYPE = 0x88B5  # local experimental
TAG = "rg%d" % (os.getpid() % 10000)
HOSTS = {"ha": ("A", 3, "02:00:00:00:0a:01"), "hc": ("C", 3, "02:00:00:00:0c:01")}
# (board, port) pairs wired together; the last is the A-C link that is cut.
LINKS = [(("A", 1), ("B", 2)), (("B", 1), ("C", 2)), (("C", 1), ("A", 2))]
PRIORITY = {"A": "4096", "B": "32768", "C": "32768"}


# The namespace and shell helpers of the ring test.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "system"))
from stp_ring_test import setns, sh  # noqa: E402


def ifname(board, port):
    return "%s%s%d" % (TAG, board.lower(), port)


class Ring:
    def __init__(self, args):
        self.args = args
        self.dir = tempfile.mkdtemp(prefix="rstp_ring.")
        self.boards = {}
        self.hosts = []

    def wire(self):
        for (a, b) in LINKS:
            sh("ip link add %s type veth peer name %s" % (ifname(*a), ifname(*b)))
            for end in (a, b):
                sh("ip link set %s up" % ifname(*end))
        for h, (board, port, mac) in HOSTS.items():
            ns = TAG + h
            sh("ip netns add " + ns)
            self.hosts.append(ns)
            sh("ip link add %s type veth peer name eth0 netns %s" % (ifname(board, port), ns))
            sh("ip link set %s up" % ifname(board, port))
            sh("ip netns exec %s ip link set eth0 address %s" % (ns, mac))
            sh("ip netns exec %s ip link set eth0 up" % ns)
            sh("ip netns exec %s ip link set lo up" % ns)
        for end in [e for l in LINKS for e in l] + [(b, p) for (b, p, _) in HOSTS.values()]:
            sh("sysctl -q -w net.ipv6.conf.%s.disable_ipv6=1" % ifname(*end), check=False)

    def boot(self):
        for i, name in enumerate("ABC"):
            state = os.path.join(self.dir, name)
            r = subprocess.run([self.args.seed, state, PRIORITY[name], "20", "2", "15"], stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True)
            if "saved" not in r.stdout:
                raise RuntimeError("seeding board %s failed: %s" % (name, r.stdout))
            argv = [self.args.switchfw, "--state", state, "--port-offset", str(20000 + 100 * i + os.getpid() % 50)]
            for port in (1, 2, 3):
                if name in ("A", "C") or port != 3:
                    argv += ["--port", "%d=%s" % (port, ifname(name, port))]
            log = open(os.path.join(self.dir, name + ".log"), "w")
            self.boards[name] = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=log, stderr=subprocess.STDOUT)

    def close(self):
        for p in self.boards.values():
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()
        for ns in self.hosts:
            sh("ip netns del " + ns, check=False)
        for (a, b) in LINKS:
            sh("ip link del " + ifname(*a), check=False)
        if not self.args.keep:
            shutil.rmtree(self.dir, ignore_errors=True)


class Traffic:
    """Frames every millisecond from one host to the other, in a thread that
    lives in the host's namespace, and the gaps seen by the receiver."""

    def __init__(self, ns, src_mac, dst_mac, interval):
        self.ns, self.src, self.dst, self.interval = ns, src_mac, dst_mac, interval
        self.sent = 0
        self.received = 0
        self.next_seq = 0
        self.gaps = []  # (host time of the frame after the gap, frames missing)
        self.lock = threading.Lock()
        self.stop = False
        self.sock = None

    def open(self):
        # A socket opened inside the namespace stays there.
        fd = os.open("/run/netns/" + self.ns, os.O_RDONLY)
        own = os.open("/proc/self/ns/net", os.O_RDONLY)
        setns(fd)
        try:
            self.sock = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(ETH_TYPE))
            self.sock.bind(("eth0", ETH_TYPE))
        finally:
            setns(own)
            os.close(fd)
            os.close(own)
        self.sock.settimeout(0.2)

    def send_loop(self):
        dst = bytes.fromhex(self.dst.replace(":", ""))
        src = bytes.fromhex(self.src.replace(":", ""))
        head = dst + src + struct.pack("!H", ETH_TYPE)
        t = time.monotonic()
        seq = 0
        while not self.stop:
            self.sock.send(head + struct.pack("!Q", seq) + bytes(38))
            seq += 1
            self.sent = seq
            t += self.interval
            d = t - time.monotonic()
            if d > 0:
                time.sleep(d)

    def recv_loop(self):
        while not self.stop:
            try:
                b = self.sock.recv(2048)
            except socket.timeout:
                continue
            if len(b) < 22 or b[6:12] == bytes.fromhex(self.src.replace(":", "")):
                continue
            (seq,) = struct.unpack("!Q", b[14:22])
            with self.lock:
                self.received += 1
                if seq > self.next_seq:
                    self.gaps.append((time.monotonic(), seq - self.next_seq))
                if seq >= self.next_seq:
                    self.next_seq = seq + 1

    def start(self):
        self.open()
        for fn in (self.send_loop, self.recv_loop):
            threading.Thread(target=fn, daemon=True).start()

    def gaps_between(self, t0, t1):
        with self.lock:
            return [n for (t, n) in self.gaps if t0 <= t < t1]

    def lost_between(self, t0, t1):
        with self.lock:
            return sum(n for (t, n) in self.gaps if t0 <= t < t1)


def wait_flowing(traffic, timeout):
    """Until both directions receive frames in sequence for a second."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        before = [(t.received, len(t.gaps)) for t in traffic]
        time.sleep(1.0)
        after = [(t.received, len(t.gaps)) for t in traffic]
        if all(a[0] - b[0] > 500 and a[1] == b[1] for a, b in zip(after, before)):
            return True
    return False


def proc_sample(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])
    rss = 0
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                rss = int(line.split()[1])
    return ticks / os.sysconf("SC_CLK_TCK"), rss


def summary(label, values):
    if not values:
        return "%s: none" % label
    return "%s: min %d ms, median %d ms, max %d ms (%d runs)" % (label, min(values), statistics.median(values),
                                                               max(values), len(values))


def run_ring(args, ring, traffic):
    fwd, back = traffic  # ha -> hc, hc -> ha
    cut_if = ifname(*LINKS[2][1])  # A's port 2
    results = {"cut": ([], []), "restore": ([], [])}
    for cycle in range(args.cycles):
        for action, state in (("cut", "down"), ("restore", "up")):
            t0 = time.monotonic()
            sh("ip link set %s %s" % (cut_if, state))
            time.sleep(args.settle)
            t1 = time.monotonic()
            a, b = fwd.lost_between(t0, t1), back.lost_between(t0, t1)
            results[action][0].append(a * args.interval_ms)
            results[action][1].append(b * args.interval_ms)
            print("cycle %d %-7s outage A->C %5d ms, C->A %5d ms" % (cycle + 1, action, a * args.interval_ms,
                                                                      b * args.interval_ms), flush=True)
    for action in ("cut", "restore"):
        print(summary("%s A->C" % action, results[action][0]))
        print(summary("%s C->A" % action, results[action][1]))
    print("frames sent A->C %d received %d; C->A sent %d received %d" % (fwd.sent, fwd.received, back.sent,
                                                                         back.received))


def run_soak(args, ring, traffic):
    last = {n: proc_sample(p.pid) for n, p in ring.boards.items()}
    print("minute  " + "  ".join("%s cpu-s  %s rss-kB" % (n, n) for n in sorted(ring.boards)) +
          "   frames lost that minute (both ways)", flush=True)
    for minute in range(1, args.minutes + 1):
        time.sleep(60)
        row = []
        for n in sorted(ring.boards):
            p = ring.boards[n]
            if p.poll() is not None:
                print("board %s ended with status %s" % (n, p.returncode))
                return 1
            cpu, rss = proc_sample(p.pid)
            row.append("%7.2f  %9d" % (cpu - last[n][0], rss))
            last[n] = (cpu, rss)
        # Scattered single losses are a starved host; a long run of them is
        # an outage in the ring.
        now = time.monotonic()
        gaps = [g for t in traffic for g in t.gaps_between(now - 60, now)]
        print("%6d  %s   lost %d in %d gaps, longest %d" % (minute, "  ".join(row), sum(gaps), len(gaps),
                                                          max(gaps, default=0)), flush=True)
    return 0


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("mode", nargs="?", default="ring", choices=("ring", "soak"))
    ap.add_argument("--switchfw", default=os.path.join(here, "..", "build-run", "switchfw"))
    ap.add_argument("--seed", default=os.path.join(here, "..", "build-test", "tests", "system", "rstp_seed_state"),
                    help="rstp_seed_state, built with the tests")
    ap.add_argument("--cycles", type=int, default=10)
    ap.add_argument("--settle", type=float, default=20.0, help="seconds after each cut or restore")
    ap.add_argument("--minutes", type=int, default=30)
    ap.add_argument("--interval-ms", type=int, default=1)
    ap.add_argument("--keep", action="store_true", help="keep the state folders and board logs")
    args = ap.parse_args()
    if os.geteuid() != 0:
        sys.exit("needs root (network namespaces)")
    ring = Ring(args)
    try:
        ring.wire()
        ring.boot()
        ha, hc = HOSTS["ha"][2], HOSTS["hc"][2]
        traffic = [Traffic(TAG + "ha", ha, hc, args.interval_ms / 1000.0),
                   Traffic(TAG + "hc", hc, ha, args.interval_ms / 1000.0)]
        for t in traffic:
            t.start()
        if not wait_flowing(traffic, 120):
            print("traffic did not flow both ways within 120 s (boards' logs in %s)" % ring.dir)
            args.keep = True
            return 1
        print("traffic flowing both ways; boards' logs in %s" % ring.dir, flush=True)
        if args.mode == "ring":
            run_ring(args, ring, traffic)
            return 0
        return run_soak(args, ring, traffic)
    finally:
        for t in traffic if "traffic" in locals() else []:
            t.stop = True
        ring.close()


if __name__ == "__main__":
    sys.exit(main())
