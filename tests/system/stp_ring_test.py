#!/usr/bin/env python3
"""switchfw boards in a ring under RSTP and MSTP: every cut, restore and
root failure heals through proposal and agreement, not the forward delay.

    B0.1 - B1.2    B1.1 - B2.2   ...   B(n-1).1 - B0.2     (veth pairs)
    B<i>.3: an edge port; the test listens on its cable   (one namespace)

Each board gets a bridge priority; for every ordering of the priorities
around the ring (all of them, or --orderings N of them), and for each engine:

  - the boards boot and the ring settles;
  - each ring link is cut, then restored;
  - the CIST root is killed (its process ends and its cables go dark, as a
    power cut shows to its neighbours).

After each change the test reads every board's spanning-tree state as the
switch chip applies it (the chip's register dump: the port control
registers, or with 802.1s on the state table entry of the VLAN's tree) and
waits until, for the CIST (VLAN 1) and under MSTP also for MST instance 1
(VLAN 10, whose priorities run the other way round, so its root is another
board), the links that forward at both ends form a spanning tree of the
live boards and every edge port forwards; a loop seen in two samples in a
row fails at once. The outage is counted in the
hellos a surviving board sends on its edge port meanwhile (board time, so
it holds on a loaded machine). Hello time 2 s and forward delay 30 s: the
timers alone would take two forward delays, 30 hellos; the bound is
--bound hellos (default 6, 12 s of board time).

Needs root, iproute2 and network namespaces (exit status 77 without them).
Usage: stp_ring_test.py --switchfw PATH --seed PATH [--boards 3] [--orderings all|N]
       [--engines rstp,mstp] [--time-scale 10] [--bound 4] [--verbose]
"""
import argparse
import ctypes
import itertools
import os
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

ETH_P_ALL = 0x0003
CLONE_NEWNET = 0x40000000
PACKET_OUTGOING = 4
BPDU_DST = bytes.fromhex("0180c2000000")
MAX_AGE, HELLO, FWD_DELAY = 40, 2, 30
# Bridge priorities, best first; MST instance 1 takes them the other way round.
PRIORITIES = [4096, 28672, 32768, 36864]
MSTI_VLAN = 10
# Chip port of user port N: 1-12 are chip ports 1, 3, .., 23.
CHIP_PORT = {1: 1, 2: 3, 3: 5}
# Port states as the checks use them.
DISABLED, BLOCKING, LEARNING, FORWARDING = "disabled", "blocking", "learning", "forwarding"


_libc = ctypes.CDLL(None, use_errno=True)


def setns(fd):
    if _libc.setns(fd, CLONE_NEWNET) != 0:
        raise OSError(ctypes.get_errno(), "setns")


def sh(cmd, check=True):
    r = subprocess.run(cmd, shell=True, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if check and r.returncode != 0:
        raise RuntimeError("%s: %s" % (cmd, r.stdout.strip()))
    return r.stdout


def parse_dump(text):
    """{"pp:oo": value, "vlan N": value, "mspt N": value} of a chip dump."""
    regs = {}
    for line in text.splitlines():
        key, sep, value = line.partition(" = ")
        if sep:
            try:
                regs[key.strip()] = int(value, 16)
            except ValueError:
                pass
    return regs


def port_state(regs, user_port, vid):
    """The chip's spanning-tree state of a user port for a VLAN, as the
    forwarding engine reads it."""
    chip = CHIP_PORT[user_port]
    if regs.get("43:00", 0) & 0x04:  # MST_CON.EN_802_1S: the VLAN's tree
        tree = (regs.get("vlan %d" % vid, 0) >> 54) & 0x1F
        s = (regs.get("mspt %d" % tree, 0) >> (2 * chip)) & 3
        return [DISABLED, BLOCKING, LEARNING, FORWARDING][s]
    s = (regs.get("00:%02x" % (0xD0 + chip), 0) >> 5) & 7  # TH_PCTL.MISTP_STATE
    return {1: DISABLED, 2: BLOCKING, 3: BLOCKING, 4: LEARNING}.get(s, FORWARDING)


def spanning_tree_problem(n, live, links_up, state_of):
    """None when the ring links that forward at both ends form a spanning
    tree of the live boards and every edge port forwards; else what is
    wrong. state_of(board, port) is the chip's state."""
    for b in live:
        if state_of(b, 3) != FORWARDING:
            return "board %d's edge port is %s" % (b, state_of(b, 3))
    edges = []
    for i in range(n):
        j = (i + 1) % n
        if i not in live or j not in live or i not in links_up:
            continue
        a, z = state_of(i, 1), state_of(j, 2)
        if a == FORWARDING and z == FORWARDING:
            edges.append((i, j))
    if len(edges) >= len(live):
        return "loop: %d links forward among %d boards: %s" % (len(edges), len(live), edges)
    if len(edges) != len(live) - 1:
        return "%d links forward among %d boards: %s" % (len(edges), len(live), edges)
    seen, todo = set(), [min(live)]
    while todo:
        b = todo.pop()
        if b in seen:
            continue
        seen.add(b)
        todo += [z for (a, z) in edges if a == b] + [a for (a, z) in edges if z == b]
    if seen != set(live):
        return "boards %s are cut off" % sorted(set(live) - seen)
    return None


class Ring:
    def __init__(self, args, n, engine):
        self.args, self.n, self.engine = args, n, engine
        self.tag = "sr%d" % (os.getpid() % 10000)
        self.ns = self.tag + "sw"
        self.dir = tempfile.mkdtemp(prefix="stp_ring.")
        self.procs = {}
        self.clock = {}  # board -> packet socket on its edge port's cable
        self.in_region = set()  # MSTP boards heard in region "Ring"
        self.netns_made = False

    # ---- wiring and boards
    def ifname(self, board, port):
        return "%s%d%d" % (self.tag, board, port)

    def peer(self, board):
        return "%sh%d" % (self.tag, board)

    def wire(self):
        sh("ip netns add " + self.ns)
        self.netns_made = True
        sh(self.inns("sysctl -q -w net.ipv6.conf.all.disable_ipv6=1"), check=False)
        sh(self.inns("sysctl -q -w net.ipv6.conf.default.disable_ipv6=1"), check=False)
        for i in range(self.n):
            a, z = self.ifname(i, 1), self.ifname((i + 1) % self.n, 2)
            sh(self.inns("ip link add %s type veth peer name %s" % (a, z)))
            sh(self.inns("ip link add %s type veth peer name %s" % (self.ifname(i, 3), self.peer(i))))
        for i in range(self.n):
            for name in (self.ifname(i, 1), self.ifname(i, 2), self.ifname(i, 3), self.peer(i)):
                sh(self.inns("ip link set %s up" % name))

    def inns(self, cmd):
        return "ip netns exec %s %s" % (self.ns, cmd)

    def seed(self, board, rank):
        """The board's state folder: a copy of the one seeded for its
        priority rank (each rank is seeded once per engine, with its own
        address)."""
        state = seeded_state(self.args, self.n, self.engine, rank)
        shutil.copytree(state, os.path.join(self.dir, "b%d" % board))

    def start(self, board):
        state = os.path.join(self.dir, "b%d" % board)
        argv = ["ip", "netns", "exec", self.ns, self.args.switchfw, "--state", state, "--exit-on-reset",
                "--time-scale", str(self.args.time_scale), "--port-offset", str(9000 + 100 * board),
                "--chip-dump", self.dump_path(board)]
        for port in (1, 2, 3):
            argv += ["--port", "%d=%s" % (port, self.ifname(board, port))]
        log = open(os.path.join(self.dir, "b%d.log" % board), "ab")
        self.procs[board] = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=log, stderr=subprocess.STDOUT)
        log.close()
        # SIGUSR1 ends a board that has not yet set up its dump: wait for
        # the console's login prompt, the end of the boot.
        end = time.monotonic() + 120
        while b"Username:" not in open(os.path.join(self.dir, "b%d.log" % board), "rb").read():
            if self.procs[board].poll() is not None or time.monotonic() > end:
                raise RuntimeError("board %d did not boot:\n%s" % (board, self.log_tail(board)))
            time.sleep(0.02)
        if board not in self.clock:
            self.clock[board] = self.packet_socket(self.peer(board))

    def kill(self, board):
        p = self.procs.pop(board)
        p.kill()
        p.wait(30)
        for port in (1, 2):
            sh(self.inns("ip link set %s down" % self.ifname(board, port)))

    def packet_socket(self, ifname):
        own = os.open("/proc/self/ns/net", os.O_RDONLY)
        fd = os.open("/run/netns/" + self.ns, os.O_RDONLY)
        setns(fd)
        try:
            s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(ETH_P_ALL))
            s.bind((ifname, 0))
        finally:
            setns(own)
            os.close(fd)
            os.close(own)
        s.setblocking(False)
        return s

    def close(self):
        for p in self.procs.values():
            if p.poll() is None:
                p.kill()
                p.wait(30)
        self.procs.clear()
        for s in self.clock.values():
            s.close()
        if self.netns_made:
            sh("ip netns del " + self.ns, check=False)
        if not self.args.keep:
            shutil.rmtree(self.dir, ignore_errors=True)

    def log_tail(self, board, lines=40):
        try:
            with open(os.path.join(self.dir, "b%d.log" % board), errors="replace") as f:
                return "".join(f.readlines()[-lines:])
        except OSError:
            return ""

    # ---- state
    def dump_path(self, board):
        return os.path.join(self.dir, "chip%d.txt" % board)

    def dumps(self):
        """Every live board's chip dump, fresh."""
        for b, p in self.procs.items():
            if p.poll() is not None:
                raise RuntimeError("board %d ended with status %s:\n%s" % (b, p.returncode, self.log_tail(b)))
            try:
                os.remove(self.dump_path(b))
            except FileNotFoundError:
                pass
            p.send_signal(signal.SIGUSR1)
        out = {}
        end = time.monotonic() + 30
        for b in self.procs:
            while not os.path.exists(self.dump_path(b)):
                if time.monotonic() > end:
                    raise RuntimeError("board %d wrote no chip dump" % b)
                time.sleep(0.005)
            with open(self.dump_path(b)) as f:
                out[b] = parse_dump(f.read())
        return out

    def states(self, regs, vid):
        """{board: (port 1, port 2, port 3)} for a VLAN's tree."""
        return {b: tuple(port_state(r, p, vid) for p in (1, 2, 3)) for b, r in sorted(regs.items())}

    def trees(self):
        return [("CIST", 1)] + ([("MSTI 1", MSTI_VLAN)] if self.engine == "mstp" else [])

    def edges(self, snapshot):
        """Per tree, the ring links that forward at both ends. (A designated
        port facing an alternate port may still be discarding: no path
        depends on it.)"""
        out = {}
        for name, states in snapshot.items():
            out[name] = sorted(i for i in range(self.n) if i in states and (i + 1) % self.n in states and
                               states[i][0] == FORWARDING and states[(i + 1) % self.n][1] == FORWARDING)
        return out

    def sample(self, links_up):
        """(what is wrong or None, every tree's port states) now."""
        regs = self.dumps()
        live = sorted(self.procs)
        snapshot = {}
        why = None
        for name, vid in self.trees():
            snapshot[name] = self.states(regs, vid)
            problem = spanning_tree_problem(self.n, live, links_up, lambda b, p: port_state(regs[b], p, vid))
            if problem and not why:
                why = "%s: %s" % (name, problem)
        return why, snapshot

    def hellos(self, board):
        """BPDUs the board sent on its edge port since the last call."""
        count = 0
        s = self.clock[board]
        while True:
            try:
                frame, addr = s.recvfrom(2048)
            except BlockingIOError:
                return count
            if addr[2] != PACKET_OUTGOING and frame[:6] == BPDU_DST:
                count += 1
                # An MST BPDU (version 3) naming the region: the board's
                # saved MST configuration is in force.
                if len(frame) > 17 + 43 and frame[17 + 2] == 3 and frame[17 + 39:17 + 43] == b"Ring":
                    self.in_region.add(board)

    def heal(self, what, links_up, clock_board, expect=None):
        """Watches the trees from a change until `settle` hellos after the
        bound. The outage is the hellos counted up to the last sample in
        which a tree was not a spanning tree of the live boards; it fails
        past the bound. With `expect`, the states at the end must be those.
        Returns (outage, the final states)."""
        bound, settle = self.args.bound, self.args.settle
        self.hellos(clock_board)
        t0 = time.monotonic()
        counted, outage, last_bad, loops = 0, 0, None, 0
        bad_until = t0
        while True:
            why, snapshot = self.sample(links_up)
            counted += self.hellos(clock_board)
            # The boards are read one after the other: a port that blocks
            # just before its neighbour forwards may show as a loop once.
            loops = loops + 1 if why and "loop" in why else 0
            if loops >= 2:
                raise AssertionError("%s: %s\n%s" % (what, why, snapshot))
            if why and self.args.verbose > 1:
                print("    after %d hellos: %s %s" % (counted, why, snapshot), flush=True)
            if why:
                outage, last_bad = counted, why
                bad_until = time.monotonic()
                if counted > bound:
                    raise AssertionError("%s: not healed after %d hellos: %s\n%s" % (what, counted, why, snapshot))
            elif counted >= bound + settle:
                break
            if time.monotonic() - t0 > 300:
                raise AssertionError("%s: the clock board sent no hellos" % what)
            time.sleep(0.02)  # a tenth of a hello at scale 10; spares the CPU
        if expect is not None and self.edges(snapshot) != self.edges(expect):
            raise AssertionError("%s: the trees settled otherwise:\n%s\nnot\n%s" % (what, snapshot, expect))
        if self.args.verbose:
            # The clock's reading, for the record: the bound is the hellos.
            print("  %-22s outage %d hellos, %.1f s%s" % (what, outage, (bad_until - t0) * self.args.time_scale,
                                                         " (%s)" % last_bad if last_bad else ""), flush=True)
        return outage, snapshot


_seeded = {}


def seeded_state(args, n, engine, rank):
    """A state folder whose saved settings run the engine with the bridge
    priority of `rank`, MST instance 1 (VLAN 10) the other way round."""
    key = (n, engine, rank)
    if key not in _seeded:
        if "dir" not in _seeded:
            _seeded["dir"] = tempfile.mkdtemp(prefix="stp_ring_seed.")
        state = os.path.join(_seeded["dir"], "%s%d_%d" % (engine, n, rank))
        argv = [args.seed, state, str(PRIORITIES[rank]), str(MAX_AGE), str(HELLO), str(FWD_DELAY), engine]
        if engine == "mstp":
            argv.append(str(PRIORITIES[n - 1 - rank]))
        r = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120)
        if "seed saved" not in r.stdout:
            raise RuntimeError("seeding rank %d failed: %s" % (rank, r.stdout[-2000:]))
        _seeded[key] = state
    return _seeded[key]


def run_ordering(args, n, engine, order):
    """order[i]: the priority rank of the board at ring position i."""
    ring = Ring(args, n, engine)
    try:
        ring.wire()
        for b in range(n):
            ring.seed(b, order[b])
        for b in range(n):
            ring.start(b)
        links = set(range(n))
        # Boot: the first spanning tree, in real time (a booting board is
        # not yet a clock), once every MSTP board has its saved region (it
        # starts in a region of its own until the settings are loaded, and
        # the trees rebuild when it joins); then the trees must hold still.
        end = time.monotonic() + 300
        while engine == "mstp" and len(ring.in_region) < n:
            for b in range(n):
                ring.hellos(b)
            if time.monotonic() > end:
                raise AssertionError("boards %s never joined the region" % sorted(set(range(n)) - ring.in_region))
            time.sleep(0.05)
        while ring.sample(links)[0] is not None:
            if time.monotonic() > end:
                raise AssertionError("the ring never settled: %s" % ring.sample(links)[0])
            time.sleep(0.05)
        worst, settled = ring.heal("boot", links, 0)
        root = order.index(0)
        for link in range(n):
            clock = (link + 2) % n  # a board away from the link
            name = "link %d-%d" % (link, (link + 1) % n)
            sh(ring.inns("ip link set %s down" % ring.ifname(link, 1)))
            worst = max(worst, ring.heal("cut " + name, links - {link}, clock)[0])
            sh(ring.inns("ip link set %s up" % ring.ifname(link, 1)))
            worst = max(worst, ring.heal("restore " + name, links, clock, settled)[0])
        ring.kill(root)
        worst = max(worst, ring.heal("root %d killed" % root, links, (root + 1) % n)[0])
        return worst
    finally:
        ring.close()


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--switchfw", required=True)
    ap.add_argument("--seed", required=True, help="rstp_seed_state, built with the tests")
    ap.add_argument("--boards", type=int, default=3, choices=(3, 4))
    ap.add_argument("--orderings", default="all", help="all, or the first N orderings (spread over the set)")
    ap.add_argument("--only", help="one ordering, e.g. 0,2,3,1 (priority rank of each ring position)")
    ap.add_argument("--engines", default="rstp,mstp")
    ap.add_argument("--time-scale", type=int, default=10)
    ap.add_argument("--bound", type=int, default=6, help="hellos an outage may last")
    ap.add_argument("--settle", type=int, default=2, help="hellos watched after the bound")
    ap.add_argument("--keep", action="store_true", help="keep the state folders and board logs")
    ap.add_argument("--verbose", "-v", action="count", default=0)
    args = ap.parse_args()
    # SWFW_SWITCHFW points the booted tests at another build (the optimised one).
    if os.environ.get("SWFW_SWITCHFW"):
        args.switchfw = os.environ["SWFW_SWITCHFW"]
    # A timeout's SIGTERM still ends the boards and removes the namespace.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    if os.geteuid() != 0 or not shutil.which("ip"):
        print("skipped: needs root and iproute2")
        return 77
    orderings = list(itertools.permutations(range(args.boards)))
    if args.orderings != "all":
        # Every k-th, so that a subset still puts each rank everywhere.
        k = max(1, len(orderings) // int(args.orderings))
        orderings = orderings[::k][:int(args.orderings)]
    if args.only:
        orderings = [tuple(int(r) for r in args.only.split(","))]
    failures = 0
    for engine in args.engines.split(","):
        for order in orderings:
            label = "%s, %d boards, priority ranks %s" % (engine, args.boards, list(order))
            if args.verbose:
                print(label, flush=True)
            try:
                worst = run_ordering(args, args.boards, engine, order)
                print("ok   %s: worst outage %d hellos" % (label, worst), flush=True)
            except (AssertionError, RuntimeError) as e:
                failures += 1
                print("FAIL %s: %s" % (label, e), flush=True)
    if "dir" in _seeded:
        shutil.rmtree(_seeded["dir"], ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
