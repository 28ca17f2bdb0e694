#!/usr/bin/env python3
"""The board as a DHCP and SNTP client of hostile servers, in lab mode: a
station in a network namespace wired to front port 1 runs
dhcp_sntp_peer.py; the board's serial console (a pseudo-terminal) sets
DHCP and SNTP on and shows what the board holds.

- Offers and acknowledgements the board cannot use (a /32, /0 or
  non-contiguous mask, a loopback, multicast, broadcast, network or
  this-network address, an acknowledgement of another address than the
  one offered): each time the board ends at its static fall-back address,
  answers ping there, and "show network" says so.
- A router outside the subnet: the lease is kept without it.
- A 20-second lease: renewed in place at T1, no new DISCOVER and the
  address up all the while, across more than a minute of the board's time.
- A server silent after its first acknowledgement, with leases of 30 to
  250 s and T1/T2 options sane or not: the board renews unicast at T1,
  rebinds broadcast at T2, sends again after half the time left (at least
  60 s, never past T2 or the lease's end), drops the address at the
  lease's end and asks anew, ending at its configured static address.
  Judged on the board's clock: the server's packet times, scaled.
- A NAK of a renewal ends the lease at once; a lease of 0 is never taken;
  a lease of 0xffffffff is kept without a packet.
- SNTP transmit times: 1 (era 1: February 2036), one in era 0 after the
  firmware's build date, one before it: the log and "show sntp" give the
  same date, a time before the build date is refused.

Run by CTest with --switchfw; exit status 77 means skipped (no root, no
namespaces, no /dev/net/tun).
"""
import argparse
import calendar
import ctypes
import os
import pty
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_browser  # noqa: E402  (its until)

SKIP = 77
PASSWORD = "switch"
ARGS = None
HERE = os.path.dirname(os.path.abspath(__file__))
PEER = os.path.join(HERE, "dhcp_sntp_peer.py")
STATION = "192.168.1.10"
STATIC = "192.168.1.254"  # the board's factory address, its fall-back here
# The board's clock runs this much faster: exchanges time out and leases
# come due in a fraction of the host's time.
TIME_SCALE = 10


def die_with_parent():
    """Run in a child before its exec: it is killed when this test ends,
    however it ends."""
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def sh(cmd):
    return subprocess.run(cmd, shell=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode


def until(condition, what, timeout=120):
    """web_browser.until with room for the lease exchanges."""
    return web_browser.until(condition, what, timeout)


class Console:
    """The board's serial console on a pseudo-terminal: everything it
    printed, and lines typed."""

    def __init__(self, args, log_path):
        self.master, slave = pty.openpty()
        self.proc = subprocess.Popen(args, stdin=slave, stdout=slave, stderr=slave, close_fds=True,
                                     preexec_fn=die_with_parent)
        os.close(slave)
        self.text = ""
        self.mark = 0
        self.lock = threading.Lock()
        self.log = open(log_path, "w")
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        while True:
            try:
                if not select.select([self.master], [], [], 0.5)[0]:
                    if self.proc.poll() is not None:
                        return
                    continue
                chunk = os.read(self.master, 65536)
            except OSError:
                return
            if not chunk:
                return
            s = chunk.decode("latin-1").replace("\r\n", "\n")
            with self.lock:
                self.text += s
            self.log.write(s)
            self.log.flush()

    def since_mark(self):
        with self.lock:
            return self.text[self.mark:]

    def expect(self, *words, timeout=120):
        """Waits for one of words after the mark; moves the mark past it and
        gives its index."""
        def found():
            t = self.since_mark()
            hits = [(t.find(w), i, w) for i, w in enumerate(words) if w in t]
            return min(hits) if hits else None
        at, i, w = until(found, "the console to print one of %r" % (words,), timeout)
        self.mark += at + len(w)
        return i

    def send(self, line, end="\r"):
        os.write(self.master, (line + end).encode())

    def command(self, line):
        """Types a command at "Switch# " or "Switch(config)# "; its output."""
        with self.lock:
            self.mark = len(self.text)
        self.send(line)
        start = self.mark
        self.expect("# ")
        with self.lock:
            return self.text[start:self.mark]

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()
        os.close(self.master)
        self.reader.join(5)
        self.log.close()


STOPPED = []


def stop_on_term(signum, frame):
    """CTest's time-out: the running test fails with its clean-ups (the
    namespaces and the board go) and no further one starts."""
    STOPPED.append(signum)
    raise SystemExit("terminated")


class Lab(unittest.TestCase):
    def setUp(self):
        if STOPPED:
            self.skipTest("terminated")
        self.dir = tempfile.mkdtemp(prefix="dhcplab")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.tag = "dl%d" % (os.getpid() % 100000)
        self.ns = self.tag + "st"
        self.link = self.tag + "p1"
        sh("ip netns del %s" % self.ns)
        self.addCleanup(sh, "ip link del %s" % self.link)
        self.addCleanup(sh, "ip netns del %s" % self.ns)
        self.assertEqual(sh("ip netns add %s" % self.ns), 0)
        self.assertEqual(sh("ip link add %s type veth peer name eth0 netns %s" % (self.link, self.ns)), 0)
        sh("sysctl -q -w net.ipv6.conf.%s.disable_ipv6=1" % self.link)
        sh("ip link set %s up" % self.link)
        for c in ("sysctl -q -w net.ipv6.conf.all.disable_ipv6=1", "ip link set lo up",
                  "ip addr add %s/24 dev eth0" % STATION, "ip link set eth0 up"):
            self.assertEqual(self.station(c), 0, c)
        self.peers = []
        self.addCleanup(self.stop_peers)
        # The board removes the namespace it made when it stops, not when it
        # is killed: removed here too, after the board.
        self.addCleanup(sh, "ip netns del %ssw" % self.tag)
        args = [ARGS.switchfw, "--state", os.path.join(self.dir, "state"), "--exit-on-reset", "--time-scale",
                str(TIME_SCALE), "--netns", self.tag + "sw", "--port", "1=" + self.link]
        self.con = Console(args, os.path.join(self.dir, "console.txt"))
        self.addCleanup(self.keep_console)
        self.addCleanup(self.con.close)
        self.log_in()
        until(lambda: self.pings(STATIC), "the board's factory address")

    def keep_console(self):
        if os.environ.get("DHCP_LAB_KEEP"):
            shutil.copy(os.path.join(self.dir, "console.txt"), os.environ["DHCP_LAB_KEEP"])

    def log_in(self):
        """Logs in on the console, giving a fresh board its first password,
        and enters the privileged mode."""
        c = self.con
        for done in ("COMMAND> ", "Switch# "):
            c.expect("Username: ", timeout=300)
            c.send("admin")
            c.expect("Password: ")
            c.send(PASSWORD)
            i = c.expect(done, "New Password: ", "Incorrect password!")
            if i == 2:
                # A fresh board: the empty factory password, then the first.
                c.expect("Password: ")
                c.send("")
                c.expect("New Password: ")
                i = 1
            if i == 1:
                c.send(PASSWORD)
                c.expect("Confirm New Password: ")
                c.send(PASSWORD)
                c.expect(done)
            if done == "COMMAND> ":
                c.send("enable")

    def station(self, command):
        return sh("ip netns exec %s %s" % (self.ns, command))

    def pings(self, address):
        return self.station("ping -c 1 -W 1 %s" % address) == 0

    def peer(self, *args):
        p = subprocess.Popen(["ip", "netns", "exec", self.ns, "/usr/bin/python3", PEER] + list(args),
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=die_with_parent)
        self.peers.append(p)
        return p

    def stop_peers(self):
        for p in self.peers:
            if p.poll() is None:
                p.kill()
            p.wait()
        self.peers = []

    def board_addresses(self):
        r = subprocess.run(["ip", "netns", "exec", self.tag + "sw", "ip", "-4", "-o", "addr", "show", "dev", "eth1"],
                           capture_output=True, text=True)
        return re.findall(r"inet (\S+)", r.stdout)

    def board_seconds(self):
        """The board's clock in whole seconds: its local time, as "show
        sntp" prints it (it runs with the board's clock between settings)."""
        out = self.con.command("show sntp")
        m = re.search(r"Local time  :\t(\w+ \w+ +\d+ \d+:\d+:\d+ \d+)", out)
        if not m:
            raise AssertionError("no local time in show sntp: %r" % out)
        return calendar.timegm(time.strptime(m.group(1), "%a %b %d %H:%M:%S %Y"))

    def board_waits(self, seconds):
        """Waits until at least `seconds` of the board's clock, on which its
        lease timers run, have passed; the looks a second of the host's
        apart."""
        start = self.board_seconds()

        def passed():
            if self.board_seconds() > start + seconds:
                return True
            time.sleep(1)
            return False
        until(passed, "%d s of the board's clock" % seconds, 60 + 4 * seconds / TIME_SCALE)

    def configure(self, *lines):
        self.con.command("configuration")
        for line in lines:
            self.con.command(line)
        self.con.command("exit")

    def network(self):
        """ "show network": (mode line, address, mask, gateway)."""
        out = self.con.command("show network")
        fields = dict(re.findall(r"\t(IP|Netmask|Gateway): (\S+)", out))
        mode = re.search(r"\n\t(STATIC|DHCP|N/A|off|DHCP in progress!|DHCP Failed !)", out)
        return (mode.group(1) if mode else out, fields.get("IP"), fields.get("Netmask"), fields.get("Gateway"))

    def dhcp_once(self, log, *offer):
        """Runs the peer with `offer`, sets DHCP on at the console and waits
        for the exchange to end; the peer stays up."""
        self.stop_peers()
        if os.path.exists(log):
            os.unlink(log)
        self.peer("dhcp", log, *offer)
        until(lambda: self.station("ss -Hlun 'sport = :67' | grep -q 67") == 0, "the DHCP peer listening")
        self.con.mark = len(self.con.text)
        self.configure("network protocol dhcp")

    def test_unusable_offers_and_acks_end_at_the_static_fall_back(self):
        log = os.path.join(self.dir, "dhcp.log")
        cases = [
            # what, the peer's arguments (address, mask, router, lease[, ACK's address[, ACK's mask]])
            ("mask /32", ["192.168.1.150", "255.255.255.255", STATION, "3600"]),
            ("mask /0", ["192.168.1.150", "0.0.0.0", STATION, "3600"]),
            ("non-contiguous mask", ["192.168.1.150", "255.255.0.255", STATION, "3600"]),
            ("loopback address", ["127.0.0.1", "255.255.255.0", "-", "3600"]),
            ("multicast address", ["224.0.0.5", "255.255.255.0", "-", "3600"]),
            ("limited broadcast", ["255.255.255.255", "255.255.255.0", "-", "3600"]),
            ("subnet broadcast", ["192.168.1.255", "255.255.255.0", STATION, "3600"]),
            ("subnet's network address", ["192.168.1.0", "255.255.255.0", STATION, "3600"]),
            ("this-network address", ["0.1.2.3", "255.0.0.0", "-", "3600"]),
            ("ACK of another address", ["192.168.1.150", "255.255.255.0", STATION, "3600", "192.168.1.151"]),
            ("ACK with mask /32", ["192.168.1.150", "255.255.255.0", STATION, "3600", "192.168.1.150",
                                   "255.255.255.255"]),
        ]
        for what, offer in cases:
            with self.subTest(what):
                self.dhcp_once(log, *offer)
                self.con.expect("BOOTP/DHCP failed!")
                until(lambda: self.network()[0] == "STATIC", "the static fall-back in show network")
                self.assertEqual(self.network(), ("STATIC", STATIC, "255.255.255.0", "0.0.0.0"))
                self.assertEqual(self.board_addresses(), [STATIC + "/24"])
                until(lambda: self.pings(STATIC), "the fall-back address answering ping")
                # Nor does the board answer at what it was offered.
                for refused in set(offer[0:1] + offer[4:5]) & {"192.168.1.150", "192.168.1.151"}:
                    self.assertFalse(self.pings(refused), refused)
        # A router outside the subnet: the lease without a default route.
        self.dhcp_once(log, "192.168.1.150", "255.255.255.0", "10.9.9.9", "3600")
        until(lambda: self.network()[0] == "DHCP", "the lease in show network")
        self.assertEqual(self.network(), ("DHCP", "192.168.1.150", "255.255.255.0", "0.0.0.0"))
        self.assertEqual(self.board_addresses(), ["192.168.1.150/24"])
        until(lambda: self.pings("192.168.1.150"), "the leased address answering ping")

    def test_a_twenty_second_lease_is_renewed_with_the_address_up(self):
        # The server has until the lease's end (10 s of the board's time
        # after T1, a second of the host's) to answer.
        log = os.path.join(self.dir, "dhcp.log")
        self.dhcp_once(log, "192.168.1.150", "255.255.255.0", STATION, "20")
        until(lambda: self.network()[0] == "DHCP", "the lease")
        until(lambda: self.pings("192.168.1.150"), "the leased address answering ping")

        def messages():
            with open(log) as f:
                return f.read().split()
        # Two renewals: some twenty seconds of the board's time. The
        # address is looked at all the while.
        seen = set()

        def renewed_twice():
            seen.update(self.board_addresses() or ["none"])
            m = messages()
            return m.count("RENEW") >= 2 or m.count("DISCOVER") >= 3
        until(renewed_twice, "two renewals", 300)
        m = messages()
        self.assertEqual(m.count("DISCOVER"), 1, m)
        self.assertEqual(m.count("REQUEST"), 1, m)
        self.assertGreaterEqual(m.count("RENEW"), 2, m)
        self.assertEqual(seen, {"192.168.1.150/24"})
        self.assertTrue(self.pings("192.168.1.150"))
        self.assertEqual(self.network()[:2], ("DHCP", "192.168.1.150"))

    def events(self, log):
        """The peer's log: [(kind, the board's seconds since the lease's
        REQUEST)], the host's times scaled to the board's clock."""
        with open(log) as f:
            lines = [ln.split() for ln in f if ln.strip()]
        t0 = next(float(t) for kind, t in lines if kind == "REQUEST")
        self.t0 = t0
        return [(kind, (float(t) - t0) * TIME_SCALE) for kind, t in lines]

    def assert_times(self, got, want, what):
        """got and want: [(kind, board seconds)]; each message of want in
        order, none early and at most a few board seconds late (the host's
        scheduling, scaled)."""
        self.assertEqual([k for k, _ in got], [k for k, _ in want], "%s: %s" % (what, got))
        for (kind, t), (_, w) in zip(got, want):
            self.assertTrue(w - 1.5 <= t <= w + 5, "%s: %s at %.1f s, wanted %.1f s: %s" % (what, kind, t, w, got))

    def test_a_silent_server_lease_runs_through_renewing_and_rebinding_to_its_end(self):
        log = os.path.join(self.dir, "dhcp.log")
        # The user's own static address is the fall-back, not the lease's.
        own = "192.168.1.200"
        self.configure("network parms %s 255.255.255.0 0.0.0.0" % own)
        until(lambda: self.pings(own), "the user's static address")
        cases = [
            # what, lease, the peer's options, then the board's messages
            # after the REQUEST (board seconds) until the DISCOVER at the
            # lease's end
            ("120 s", "120", [], [("RENEW", 60), ("REBIND", 105), ("DISCOVER", 120)]),
            ("30 s: the 60 s floor stops at T2 and at the end", "30", [],
             [("RENEW", 15), ("REBIND", 26.25), ("DISCOVER", 30)]),
            ("150 s, T1 after T2: the defaults", "150", ["--t1", "100", "--t2", "90"],
             [("RENEW", 75), ("REBIND", 131.25), ("DISCOVER", 150)]),
            ("T1 20 s, T2 40 s of 120 s", "120", ["--t1", "20", "--t2", "40"],
             [("RENEW", 20), ("REBIND", 40), ("REBIND", 100), ("DISCOVER", 120)]),
            ("T1 10 s, T2 200 s of 250 s: half the time left", "250", ["--t1", "10", "--t2", "200"],
             [("RENEW", 10), ("RENEW", 105), ("RENEW", 165), ("REBIND", 200), ("DISCOVER", 250)]),
        ]
        for what, lease, opts, want in cases:
            with self.subTest(what):
                self.dhcp_once(log, "192.168.1.150", "255.255.255.0", STATION, lease, "--acks", "1", *opts)
                until(lambda: self.network()[:2] == ("DHCP", "192.168.1.150"), "the lease")
                seen_after_end = []

                def lease_over():
                    ev = self.events(log)
                    later = [e for e in ev if e[0] != "REQUEST" and e[1] > 1]
                    end = want[-1][1]
                    if (time.monotonic() - self.t0) * TIME_SCALE < end - 3:
                        # Before the end the address is there (the look
                        # itself taken before the end too).
                        held = self.board_addresses()
                        if (time.monotonic() - self.t0) * TIME_SCALE < end - 3:
                            self.assertIn("192.168.1.150/24", held, ev)
                    if any(k == "DISCOVER" for k, _ in later):
                        seen_after_end.extend(self.board_addresses())
                        return True
                    return False
                until(lease_over, "the lease's end", 120)
                # Dropped when the lease ended, before the board asked anew.
                self.assertNotIn("192.168.1.150/24", seen_after_end)
                ev = [e for e in self.events(log) if e[1] > 1]
                first_discover = next(i for i, e in enumerate(ev) if e[0] == "DISCOVER")
                self.assert_times(ev[:first_discover + 1], want, what)
                # No server: the user's static address, never the lease's.
                until(lambda: self.network()[:2] == ("STATIC", own), "the user's static address back")
                self.assertEqual(self.board_addresses(), [own + "/24"])
                self.assertFalse(self.pings("192.168.1.150"))

    def test_a_nak_ends_the_lease_a_zero_lease_is_refused_an_infinite_one_kept(self):
        log = os.path.join(self.dir, "dhcp.log")
        # A NAK of the renewal: the address goes at once, a new exchange
        # gets it again.
        self.dhcp_once(log, "192.168.1.150", "255.255.255.0", STATION, "120", "--nak-renewals")
        until(lambda: self.network()[:2] == ("DHCP", "192.168.1.150"), "the lease")
        until(lambda: [k for k, _ in self.events(log)].count("REQUEST") >= 2, "a new exchange after the NAK", 120)
        ev = self.events(log)
        kinds = [k for k, _ in ev]
        self.assertEqual(kinds[:5], ["DISCOVER", "REQUEST", "RENEW", "DISCOVER", "REQUEST"], ev)
        self.assert_times(ev[2:4], [("RENEW", 60), ("DISCOVER", 60)], "NAK")
        self.assertIn("DHCP lease of 192.168.1.150 refused by the server", self.con.memory_log())
        until(lambda: self.network()[:2] == ("DHCP", "192.168.1.150"), "the new lease")

        # A lease of 0 has ended as it comes: never taken; the board falls
        # back and asks again later.
        self.dhcp_once(log, "192.168.1.150", "255.255.255.0", STATION, "0")
        self.con.expect("BOOTP/DHCP failed!")
        until(lambda: self.network()[:2] == ("STATIC", STATIC), "the fall-back")
        until(lambda: [k for k, _ in self.events(log)].count("DISCOVER") >= 2, "DISCOVERs after the fall-back", 120)
        self.assertFalse(self.pings("192.168.1.150"))
        self.assertEqual(self.board_addresses(), [STATIC + "/24"])

        # 0xffffffff never ends: no packet in 250 s of the board's time.
        self.dhcp_once(log, "192.168.1.150", "255.255.255.0", STATION, "0xffffffff")
        until(lambda: self.network()[:2] == ("DHCP", "192.168.1.150"), "the lease without end")
        # The new peer can also hear the tail of an exchange the board had
        # begun with the one before; what counts is the exchange that took
        # the lease and silence after it.
        taken = [k for k, _ in self.events(log)]
        self.assertEqual(taken[-2:], ["DISCOVER", "REQUEST"], taken)
        self.board_waits(250)
        self.assertEqual([k for k, _ in self.events(log)], taken)
        self.assertEqual(self.board_addresses(), ["192.168.1.150/24"])

    def test_sntp_times_follow_the_era_rule_and_the_build_date(self):
        cases = [
            # what, transmit seconds word, the date the log and "show sntp"
            # give (None: refused, the clock keeps the last one)
            ("1: era 1", "1", "Thu Feb  7 06:28:17 2036", "Thu Feb 07 06:28:17 2036"),
            ("era 0 after the build date", "0xD0000000", "Sun Aug  1 14:15:28 2010", "Sun Aug 01 14:15:28 2010"),
            ("era 0 before the build date", "0xC0000000", None, None),
            ("1968, era 0's start", "0x80000000", None, None),
        ]
        log = os.path.join(self.dir, "sntp.log")
        self.configure("sntp server enable")
        for what, transmit, logged, shown in cases:
            with self.subTest(what):
                self.stop_peers()
                if os.path.exists(log):
                    os.unlink(log)
                self.peer("sntp", transmit, log)
                until(lambda: self.station("ss -Hlun 'sport = :123' | grep -q 123") == 0, "the SNTP peer listening")
                # A new server makes the poller ask at its next pass.
                self.configure("sntp server ipaddr 127.0.0.9", "sntp server ipaddr %s" % STATION)
                until(lambda: os.path.exists(log) and os.path.getsize(log) > 0, "the board's query")
                if logged:
                    until(lambda: "Last connected OK at : \t" + shown in self.con.command("show sntp"),
                          "show sntp with the new time")
                    self.assertIn("System time set to %s" % logged, self.con.memory_log())
                else:
                    until(lambda: "Invalid parameter(s)" in self.con.command("show sntp"), "show sntp's refusal")
                out = self.con.command("show sntp")
                # The clock keeps the last time taken: 2010's after a refusal.
                self.assertIn("Local time  :\t" + (shown or cases[1][3])[:10], out)
        # Only the two times taken ever set the clock (besides the boot's
        # 1 January 2007).
        set_to = sorted(set(t for t in re.findall(r"System time set to (.*\d{4})", self.con.memory_log())
                            if not t.endswith(" 2007")))
        self.assertEqual(set_to, sorted([cases[0][2], cases[1][2]]))

def memory_log(con):
    """ "show logging memory-log", every page of it."""
    with con.lock:
        con.mark = len(con.text)
    start = con.mark
    con.send("show logging memory-log")
    while True:
        i = con.expect("# ", "(q)uit")
        if i == 0:
            break
        con.send(" ", end="")
    with con.lock:
        return con.text[start:con.mark]


Console.memory_log = memory_log


def main():
    global ARGS
    ap = argparse.ArgumentParser()
    ap.add_argument("--switchfw", required=True)
    ARGS, rest = ap.parse_known_args()
    # SWFW_SWITCHFW points the booted tests at another build (the optimised one).
    if os.environ.get("SWFW_SWITCHFW"):
        ARGS.switchfw = os.environ["SWFW_SWITCHFW"]
    if os.geteuid() != 0 or not os.access("/dev/net/tun", os.R_OK | os.W_OK) or \
            sh("ip netns add dhcplabprobe%d" % os.getpid()) != 0:
        print("skipped: needs root, network namespaces and /dev/net/tun")
        sys.exit(SKIP)
    sh("ip netns del dhcplabprobe%d" % os.getpid())
    signal.signal(signal.SIGTERM, stop_on_term)
    result = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2).result
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
