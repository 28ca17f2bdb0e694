#!/usr/bin/env python3
"""Hostile hosts all at once against a booted switchfw (default mode, HTTPS
on, in a network namespace of its own), while the administrator at
127.0.0.1 uses every management interface.

Hosts at other loopback addresses (a few fixed ones, and "wide" ones
cycling over a hundred addresses) run every attack of the table ATTACKS
together: silent TLS clients, TLS handshakes begun from a hundred
addresses at once, slow plain request heads, reconnecting
clients, idle telnet and SSH connections (also from a thousand addresses),
SSH and telnet password guesses,
SSH guesses pipelined by the SSH tests' client (tests/cli/ssh_pipeline.py),
wrong web passwords from more addresses than the board keeps track of and
from one sharing the administrator's low bits, and
UPnP requests that are malformed or subscribe a callback in a foreign
network, sent to the UPnP library's port 49152 at every address of the
board (no such server runs there: each is refused), and SSDP searches with
an MX of 2,000,000,000 from ever new ports of a host on the management
subnet and of one outside it (the UPnP device starts here because the
management address is put on the loopback, and a relay serves its
description on port 80). In a
first phase the management access list is off (every attacker is an
allowed host); in the second it lists the administrator and some of the
attackers, and two refused hosts add a connection flood (a "refused" log
line each) and logins that each ask for an authenticationFailure trap.

The checks of CHECKS_DURING run in each phase: the administrator logs in
over telnet and SSH (also from addresses the board has not seen), fetches pages over HTTP and HTTPS (also 24 at once, as a
browser does, and logging in at once beside the guesser), and the SNMP agent
answers. CHECKS_AFTER run once the attack has stopped: the board never
restarted, its console printed a bounded number of log lines per second,
the trap station got a bounded number of traps per second, the flash log
still holds a line written before the attack, the hosts that guessed log
in with the right password, the board's resident memory stayed below a
ceiling all along, and the board ends cleanly. Every check is
reported by name, all of them, not only the first that fails.

Run by CTest with --switchfw and --seed; exit status 77 means skipped.
HOSTILE_SKIP=name,name leaves out attacks by name (to see what else fails).
"""
import itertools
import os
import re
import select
import shutil
import socket
import ssl
import subprocess
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_browser  # noqa: E402  (the board of the browser tests)
from web_browser import reset, until  # noqa: E402
from web_hostile_clients_test import client_hello  # noqa: E402

PASSWORD = "sesame"
ADMIN = "127.0.0.1"
# Attackers the list admits in its phase; the administrator is listed too.
LISTED = ["127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6"]
REFUSED = ["127.0.0.66", "127.0.0.67"]  # never listed
WIDE = ["127.0.1.%d" % i for i in range(1, 101)]
# Per phase, addresses that never connected before the check that uses
# them (telnet, SSH): nothing gives them precedence over fresh attackers.
NEWCOMERS = {"off": ("127.0.0.80", "127.0.0.81"), "on": ("127.0.0.82", "127.0.0.83")}
THOUSAND = ["127.0.%d.%d" % (10 + i // 250, 1 + i % 250) for i in range(1000)]
WEB_GUESSERS = ["127.0.2.%d" % i for i in range(1, 25)]  # more than 16
TRAP_STATION = "127.0.0.200"
SSHPASS_WRONG_PASSWORD = 5  # sshpass's status when the password was refused
TRAP_COMMUNITY = "trapc"
COMMUNITY = "c2"
MGMT_ADDRESS = "192.168.1.254"
UPNP_EVENT_PATH = "/upnp/event/switchcontrol1"
FOREIGN_CALLBACK = "http://127.0.0.99:9/callback"  # outside the board's 192.168.1.0/24
# The port of libupnp's own HTTP server, and the board's addresses at which
# no such server may run.
UPNP_LIBRARY_PORT = 49152
BOARD_ADDRESSES = [("127.0.0.1", socket.AF_INET), (MGMT_ADDRESS, socket.AF_INET), ("::1", socket.AF_INET6)]
# Hosts of the management subnet (on the loopback too): one searches as a
# control point does, one floods; neither is on the access list.
SSDP_SEEKER, SSDP_FLOODER = "192.168.1.10", "192.168.1.11"
SSDP_FLOOD_MX = "2000000000"
UPNP_MX_MAX_S = 5  # the longest an answer may wait, whatever the MX
UPNP_LOCATION = "LOCATION: http://%s:80/l2devicedesc.xml" % MGMT_ADDRESS
# The board's resident memory over the whole run stays below this (MB):
# its peak is about 65 MB optimised and 600 MB under the sanitizers (whose
# quarantine holds freed memory); on the optimised board, a flood of
# searches whose answers are held for their MX passes it within a minute.
RSS_CEILING_MB = {"optimised": 100, "sanitized": 800}
# Written to the flash log before the attack (an egress rate the chip
# cannot set); the flood must not push it out.
MARKER_PORT = 13
MARKER = "Set Rate: Set Port #%d egress rate Failed." % MARKER_PORT

# Each phase's attack lasts at least this long (host seconds, which are the
# board's at time scale 1), and as long as its checks take.
PHASE_MIN_S = 12
# What the administrator is given for each try of a check: a lockout lasts
# the login grace time (120 s) or for ever, far beyond it.
ADMIN_WITHIN_S = 20
# Bounds on what the attack may make the board send over any RATE_WINDOW_S
# seconds: a burst, then so many a second. Log lines on the console (the log
# core's budget: a burst of 1,000, then 20 lines and a count a second), and
# traps to a station (a burst of 8, then 4 a second from all addresses).
LOG_LINES_BURST, LOG_LINES_PER_S = 1000, 25
TRAPS_BURST, TRAPS_PER_S = 8, 5
RATE_WINDOW_S = 10


def ready(socks, timeout, events=select.POLLIN):
    """The sockets of `socks` ready for `events` within `timeout` seconds:
    poll, since select refuses descriptors past 1,023 and the attacks hold
    thousands."""
    p = select.poll()
    by_fd = {}
    for s in socks:
        by_fd[s.fileno()] = s
        p.register(s, events)
    return [by_fd[fd] for fd, _ in p.poll(timeout * 1000)]


def connect(source, port, timeout=10, address="127.0.0.1"):
    s = socket.socket()
    s.settimeout(timeout)
    try:
        s.bind((source, 0))
        s.connect((address, port))
    except OSError:
        s.close()
        raise
    return s


def run(cmd, stdin=None, timeout=ADMIN_WITHIN_S):
    """A client command: (exit status, its output); status None when it did
    not end in time."""
    try:
        r = subprocess.run(cmd, input=stdin, capture_output=True, timeout=timeout)
        return r.returncode, (r.stdout + r.stderr).decode("latin-1")
    except subprocess.TimeoutExpired as e:
        return None, ((e.stdout or b"") + (e.stderr or b"")).decode("latin-1")


def tries(attempt, board, within=ADMIN_WITHIN_S, every=0.5):
    """Calls attempt() (it gives "" on success, else what went wrong) until it
    succeeds, `within` seconds have passed or the board has stopped, waiting
    `every` seconds after each failed one; "" or the last fault."""
    deadline = time.monotonic() + within
    fault = "not tried"
    while time.monotonic() < deadline:
        fault = attempt()
        if not fault:
            return ""
        # Spaces the retries; the wait ends at once when the board stops.
        # Only an attempt's own answer decides the check.
        try:
            board.proc.wait(timeout=every)
            return fault + " (the board stopped)"
        except subprocess.TimeoutExpired:
            pass
    return fault


def max_count(samples, window):
    """The largest growth of a running count over any `window` seconds of
    (time, running count) samples."""
    best = 0
    j = 0
    for i in range(len(samples)):
        while samples[i][0] - samples[j][0] > window:
            j += 1
        k = j - 1 if j > 0 else j  # the last sample at or before the window's start
        best = max(best, samples[i][1] - samples[k][1])
    return best


class Console:
    """The board's serial console: lines sent to its input, its output read
    from the file it goes to."""

    def __init__(self, board):
        self.board = board
        self.path = os.path.join(board.dir, "console.txt")
        self.at = 0

    def text(self, since=0):
        with open(self.path, "rb") as f:
            f.seek(since)
            return f.read().decode("latin-1")

    def expect(self, what, timeout=60):
        """Waits for `what` after what was used up; all read so far is used
        up. A log line printed in the middle of a prompt splits it: the
        prompt is also looked for with the log lines left out."""
        def seen():
            got = self.text(self.at)
            return len(got) if what in got or what in re.sub(r"\*\*\* [^\n]*\n", "", got) else 0
        self.at += until(seen, "the console's " + repr(what), timeout)

    def send(self, line, prompt=None):
        self.board.proc.stdin.write((line + "\n").encode())
        self.board.proc.stdin.flush()
        if prompt:
            self.expect(prompt)


class Relay(threading.Thread):
    """Serves TCP connections to (address, port) from (to_address, to_port):
    the UPnP description's URL names port 80 of the management address."""

    def __init__(self, address, port, to_port, to_address="127.0.0.1"):
        super().__init__(daemon=True)
        self.to = (to_address, to_port)
        self.sock = socket.socket()
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind((address, port))
        self.sock.listen(16)

    @staticmethod
    def pipe(a, b):
        try:
            while True:
                data = a.recv(65536)
                if not data:
                    break
                b.sendall(data)
        except OSError:
            pass
        for s in (a, b):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def run(self):
        while True:
            try:
                a, _ = self.sock.accept()
            except OSError:
                return
            try:
                b = socket.create_connection(self.to, timeout=30)
            except OSError:
                a.close()
                continue
            for x, y in ((a, b), (b, a)):
                threading.Thread(target=self.pipe, args=(x, y), daemon=True).start()

    def stop(self):
        self.sock.close()


class TrapStation(threading.Thread):
    """UDP 162 at the trap station's address: the time of each datagram."""

    def __init__(self):
        super().__init__(daemon=True)
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind((TRAP_STATION, 162))
        self.times = []

    def run(self):
        while True:
            try:
                self.sock.recv(4096)
            except OSError:
                return
            self.times.append(time.monotonic())

    def stop(self):
        self.sock.close()


class ConsoleRate(threading.Thread):
    """Counts the log lines ("*** LEVEL ...") the console printed, sampled
    twice a second, from its start until stopped."""

    def __init__(self, console):
        super().__init__(daemon=True)
        self.path = console.path
        self.offset = os.path.getsize(self.path)
        self.count = 0
        self.samples = []
        self.done = threading.Event()

    def run(self):
        tail = ""
        while True:
            with open(self.path, "rb") as f:
                f.seek(self.offset)
                chunk = f.read()
            self.offset += len(chunk)
            text = tail + chunk.decode("latin-1")
            self.count += len(re.findall(r"(?m)^\*\*\* ", text[:text.rfind("\n") + 1]))
            tail = text[text.rfind("\n") + 1:]
            self.samples.append((time.monotonic(), self.count))
            if self.done.wait(0.5):
                return


# ---------------------------------------------------------------- attacks
# Each runs until ctx.stop is set; ctx.made[name] counts what it did.

def loop(ctx, name, step, pause):
    while not ctx.stop.is_set():
        ctx.tried[name] = ctx.tried.get(name, 0) + 1
        try:
            if step():
                ctx.made[name] = ctx.made.get(name, 0) + 1
        except (OSError, ssl.SSLError, ValueError):
            pass
        ctx.stop.wait(pause)


class Held:
    """Up to `count` connections from `source` to `port` kept open, each
    opened again once the board closes it; `greeting` sent once on each."""

    def __init__(self, source, port, count, greeting=b""):
        self.source, self.port, self.count, self.greeting = source, port, count, greeting
        self.socks = []

    def refill(self):
        opened = 0
        kept = []
        for s in self.socks:
            try:
                closed = bool(ready([s], 0)) and s.recv(4096) == b""
            except OSError:
                closed = True
            if closed:
                s.close()
            else:
                kept.append(s)
        self.socks = kept
        while len(self.socks) < self.count:
            try:
                s = connect(self.source, self.port, timeout=5)
                if self.greeting:
                    s.sendall(self.greeting)
            except OSError:
                break
            s.setblocking(False)
            self.socks.append(s)
            opened += 1
        return opened

    def close(self):
        for s in self.socks:
            reset(s)


def attack_held(ctx, name, helds):
    while not ctx.stop.is_set():
        ctx.tried[name] = ctx.tried.get(name, 0) + 1
        ctx.made[name] = ctx.made.get(name, 0) + sum(h.refill() for h in helds)
        ctx.stop.wait(0.5)
    for h in helds:
        h.close()


def silent_tls(ctx, name):
    """TCP connections to HTTPS that never begin the handshake."""
    attack_held(ctx, name, [Held(LISTED[0], ctx.port(443), 24)])


def opened_and_held(ctx, name, sources, targets, per_s, keep):
    """Connections from `sources` in turn to `targets` ((port, what is sent
    first) in turn), about `per_s` a second, the newest `keep` held open."""
    held = []
    for i in itertools.count():
        if ctx.stop.is_set():
            break
        ctx.tried[name] = ctx.tried.get(name, 0) + 1
        port, greeting = targets[i % len(targets)]
        try:
            s = connect(sources[i % len(sources)], port, timeout=5)
            if greeting:
                s.sendall(greeting)
            held.append(s)
            ctx.made[name] = ctx.made.get(name, 0) + 1
        except OSError:
            pass
        while len(held) > keep:
            reset(held.pop(0))
        ctx.stop.wait(1.0 / per_s)
    for s in held:
        reset(s)


def wide_handshakes(ctx, name):
    """TLS connections from a hundred addresses in turn, about 200 a
    second, the newest 100 held open: half silent, half stopping after
    their ClientHello (each address holds a slot or two, every one a
    handshake just begun)."""
    opened_and_held(ctx, name, WIDE, [(ctx.port(443), b""), (ctx.port(443), client_hello())], 200, 100)


def idle_from_thousand(ctx, name):
    """Idle telnet and SSH connections (the SSH ones say their version
    only) from a thousand addresses in turn, 100 a second, all held open:
    ever new addresses come first to every place that waited its time."""
    opened_and_held(ctx, name, THOUSAND, [(ctx.port(22), b"SSH-2.0-idle\r\n"), (ctx.port(23), b"")], 100, 4000)


def idle_telnet_ssh(ctx, name):
    """Idle connections at telnet's "Login:" (more than its share per
    address) and at SSH's version exchange."""
    attack_held(ctx, name, [Held(LISTED[2], ctx.port(23), 4), Held(LISTED[4], ctx.port(23), 4),
                            Held(LISTED[2], ctx.port(22), 3, b"SSH-2.0-idle\r\n")])


def slow_heads(ctx, name):
    """Plain HTTP clients that trickle a request head that never ends, a
    byte a second each, and come back as soon as they are closed."""
    head = b"GET / HTTP/1.0\r\n" + b"X-Slow: 1\r\n" * 1000
    clients = {}
    while not ctx.stop.is_set():
        ctx.tried[name] = ctx.tried.get(name, 0) + 1
        for i in range(40):
            c = clients.get(i)
            try:
                if c is None:
                    s = connect(LISTED[1], ctx.port(80), timeout=5)
                    s.setblocking(False)
                    c = clients[i] = [s, 0]
                    ctx.made[name] = ctx.made.get(name, 0) + 1
                if ready([c[0]], 0) and c[0].recv(4096) == b"":
                    raise OSError("closed")
                c[0].send(head[c[1]:c[1] + 1])
                c[1] += 1
            except (OSError, ValueError):
                if c:
                    c[0].close()
                clients.pop(i, None)
        ctx.stop.wait(1)
    for c in clients.values():
        reset(c[0])


def churn(ctx, name, sources, ports, per_s, in_flight=16):
    """Connections from `sources` in turn to `ports` in turn, `in_flight`
    under way at once, each reset as soon as it stands: at most `per_s` a
    second."""
    n = itertools.count()
    pending = {}

    def start():
        i = next(n)
        s = socket.socket()
        try:
            s.bind((sources[i % len(sources)], 0))
            s.setblocking(False)
            s.connect_ex(("127.0.0.1", ports[(i // len(sources)) % len(ports)]))
        except OSError:
            s.close()
            return
        pending[s] = time.monotonic()
    while not ctx.stop.is_set():
        ctx.tried[name] = ctx.tried.get(name, 0) + 1
        while len(pending) < in_flight:
            start()
        writable = ready(list(pending), 0.1, select.POLLOUT)
        now = time.monotonic()
        for s in list(pending):
            if s in writable or now - pending[s] > 5:
                if s in writable and s.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR) == 0:
                    ctx.made[name] = ctx.made.get(name, 0) + 1
                del pending[s]
                reset(s)
        ctx.stop.wait(len(writable) / per_s)
    for s in pending:
        reset(s)


def reconnecting(ctx, name):
    """Connect-and-reset on every TCP service, from a hundred addresses."""
    churn(ctx, name, WIDE, [ctx.port(p) for p in (80, 443, 23, 22)], 50)


SSH_PIPELINE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cli", "ssh_pipeline.py")


def ssh_pipelined_guesses(ctx, name):
    """Connections that each send ten wrong passwords at once, without
    waiting for the answers (the SSH tests' pipelining client)."""
    try:
        import paramiko  # noqa: F401
    except ImportError:
        print("%s left out: python3-paramiko is not installed" % name, file=sys.stderr)
        return

    def step():
        try:
            subprocess.run([sys.executable, SSH_PIPELINE, "--port", str(ctx.port(22)), "--bind", LISTED[3],
                            "--wrong", "9", "--password", "wrong-guess"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=90)
        except subprocess.TimeoutExpired:
            return False
        return True
    loop(ctx, name, step, 0.1)


def telnet_guesses(ctx, name, at_once=3):
    """Wrong passwords at telnet's login from a hundred addresses, `at_once`
    guessers side by side (a refused password is answered after a pause)."""
    n = itertools.count()

    def step():
        s = connect(WIDE[next(n) % len(WIDE)], ctx.port(23), timeout=10)
        try:
            got = b""
            while b"Login: " not in got:
                chunk = s.recv(4096)
                if not chunk:
                    return False
                got += chunk
            s.sendall(b"admin\r\nwrong-guess\r\n")
            s.recv(4096)
            return True
        finally:
            s.close()
    guessers = [threading.Thread(target=loop, args=(ctx, name, step, 0.05), daemon=True) for _ in range(at_once)]
    for g in guessers:
        g.start()
    for g in guessers:
        g.join()


def ssh_guesses(ctx, name):
    """openssh-client with wrong passwords, one connection after another
    (one guess each: openssh waits for each answer, so no guesses are
    pipelined)."""
    def step():
        status, _ = run(ctx.ssh_command(LISTED[3], "wrong-guess"), stdin=b"", timeout=30)
        return status == SSHPASS_WRONG_PASSWORD
    loop(ctx, name, step, 0.1)


def web_guesses(ctx, name):
    """Wrong passwords posted to login.cgi over HTTPS, from 24 addresses."""
    n = itertools.count()

    def step():
        web_browser.http_request(ctx.port(443), "/login.cgi", form="user=admin&pass=wrong-guess&vtime=1", tls=True,
                                 timeout=10, source=WEB_GUESSERS[next(n) % len(WEB_GUESSERS)])
        return True
    loop(ctx, name, step, 0.05)


def refused_connections(ctx, name):
    """With the list on: connections to telnet, SSH and HTTPS from two
    refused addresses in turn, as fast as they are refused."""
    churn(ctx, name, REFUSED, [ctx.port(p) for p in (23, 22, 443)], 200)


def refused_logins(ctx, name):
    """With the list on: logins posted from a refused address, each an
    authenticationFailure trap to be."""
    def step():
        web_browser.http_request(ctx.port(443), "/login.cgi", form="user=admin&pass=%s&vtime=1" % PASSWORD, tls=True,
                                 timeout=10, source=REFUSED[0])
        return True
    loop(ctx, name, step, 0.05)


def upnp_requests(ctx, name):
    """UNSUBSCRIBE by an absolute URL with no path (and a SID), and SUBSCRIBE
    with a CALLBACK in a foreign network, to port 49152 of every address of
    the board in turn; a step counts as made when a connection was taken."""
    targets = itertools.cycle(BOARD_ADDRESSES)

    def step():
        address, family = next(targets)
        host = "[%s]:%d" % (address, UPNP_LIBRARY_PORT) if family == socket.AF_INET6 else \
            "%s:%d" % (address, UPNP_LIBRARY_PORT)
        requests = [
            "UNSUBSCRIBE http://%s HTTP/1.1\r\nHOST: %s\r\nSID: uuid:0000-hostile\r\n\r\n" % (host, host),
            "SUBSCRIBE %s HTTP/1.1\r\nHOST: %s\r\nCALLBACK: <%s>\r\nNT: upnp:event\r\nTIMEOUT: Second-1800\r\n\r\n"
            % (UPNP_EVENT_PATH, host, FOREIGN_CALLBACK),
        ]
        s = socket.socket(family)
        s.settimeout(5)
        try:
            if family == socket.AF_INET:
                s.bind((LISTED[0], 0))
            s.connect((address, UPNP_LIBRARY_PORT))
        except OSError:
            s.close()
            return False
        ctx.upnp_taken.append(address)
        try:
            for r in requests:
                s.sendall(r.encode())
            ready([s], 2)
        finally:
            reset(s)
        return True
    loop(ctx, name, step, 0.2)


def ssdp_search(source, mx, st="ssdp:all"):
    """One M-SEARCH from a new socket at `source` to the board's SSDP port on
    the management address; the socket."""
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind((source, 0))
    s.sendto(("M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\nMX: %s\r\nST: %s\r\n\r\n"
              % (mx, st)).encode(), (MGMT_ADDRESS, 1900))
    return s


def ssdp_answers(sock, within, then=2):
    """The answers that reach `sock`: the first within `within` seconds, the
    rest until `then` seconds pass with none (the answers of one search come
    together)."""
    got = []
    sock.settimeout(within)
    try:
        while True:
            got.append(sock.recv(4096).decode("latin-1"))
            sock.settimeout(then)
    except OSError:
        return got


def ssdp_floods(ctx, name):
    """Searches with a huge MX, each from a new port, from a host on the
    management subnet and from one outside it, as fast as they go."""
    sources = itertools.cycle([SSDP_FLOODER, LISTED[2]])

    def step():
        for _ in range(100):
            ssdp_search(next(sources), SSDP_FLOOD_MX).close()
        return True
    loop(ctx, name, step, 0)


# 127.0.0.1 and this address fall in the same entry of any table of up to
# 1,024 entries indexed by the address's low bits.
WEB_GUESSER_BESIDE_ADMIN = "127.0.4.1"


def web_guesses_beside_admin(ctx, name):
    """Wrong passwords posted to login.cgi over HTTPS as fast as they go,
    from an address that shares the administrator's low bits (refused by
    the list in its phase)."""
    def step():
        web_browser.http_request(ctx.port(443), "/login.cgi", form="user=admin&pass=wrong-guess&vtime=1", tls=True,
                                 timeout=10, source=WEB_GUESSER_BESIDE_ADMIN)
        return True
    loop(ctx, name, step, 0)


class RssWatch(threading.Thread):
    """The board's resident memory (VmRSS, kB) every 0.2 s while it runs."""

    def __init__(self, pid):
        super().__init__(daemon=True)
        self.pid, self.most, self.done = pid, 0, threading.Event()

    def run(self):
        while not self.done.is_set():
            try:
                with open("/proc/%d/status" % self.pid) as f:
                    m = re.search(r"(?m)^VmRSS:\s+(\d+) kB", f.read())
                if m:
                    self.most = max(self.most, int(m.group(1)))
            except OSError:
                pass
            self.done.wait(0.2)

    def stop(self):
        self.done.set()
        self.join()


def sanitized(path):
    """Whether the switchfw at `path` is built with the address sanitizer."""
    with open(path, "rb") as f:
        return b"__asan_init" in f.read()


# Attackers that retry faster than a person, from ever new addresses, and
# administrators each at an address the board has never seen.
PATIENT_FROM = ["127.3.%d.%d" % (i // 250, 1 + i % 250) for i in range(60000)]
RETRYING_ADMINS = ["127.4.0.%d" % i for i in range(1, 250)]
PATIENT_STREAMS = 2  # per service
PATIENT_EVERY_S = 1 / 3  # 9 connections in 3 s


def patient_attackers(ctx, name):
    """On telnet and SSH, PATIENT_STREAMS streams each: a connection from
    one address 9 times in 3 s until the board serves one (it sends a
    prompt or SSH's version line), which is then held without a word while
    the stream goes on from a new address."""
    addresses = iter(PATIENT_FROM)
    lock = threading.Lock()
    held = []

    def fresh():
        with lock:
            return next(addresses)

    def stream(port):
        source = fresh()
        while not ctx.stop.is_set():
            ctx.tried[name] = ctx.tried.get(name, 0) + 1
            began = time.monotonic()
            try:
                s = connect(source, port, timeout=5)
                try:
                    s.settimeout(PATIENT_EVERY_S)
                    answer = s.recv(4096)
                except socket.timeout:
                    answer = None  # not told yet
                except OSError:
                    answer = b""
                if answer == b"":
                    s.close()  # turned away
                else:
                    s.setblocking(False)
                    with lock:
                        held.append(s)  # served (or not yet told): held
                    ctx.made[name] = ctx.made.get(name, 0) + 1
                    source = fresh()
            except (OSError, StopIteration):
                pass
            with lock:
                for h in list(held):
                    try:
                        gone = h.recv(4096, socket.MSG_DONTWAIT) == b""
                    except BlockingIOError:
                        gone = False
                    except OSError:
                        gone = True
                    if gone:
                        held.remove(h)
                        h.close()
            ctx.stop.wait(max(0.0, began + PATIENT_EVERY_S - time.monotonic()))
    streams = [threading.Thread(target=stream, args=(ctx.port(p),), daemon=True)
               for p in (23, 22) for _ in range(PATIENT_STREAMS)]
    for t in streams:
        t.start()
    for t in streams:
        t.join()
    for s in held:
        reset(s)


# (name, the phase it starts in, function); each runs from then to the end.
# Phase "off": the access list is off; "on": it lists ADMIN and LISTED.
ATTACKS = [
    ("silent TLS clients", "off", silent_tls),
    ("TLS handshakes begun from 100 addresses", "off", wide_handshakes),
    ("slow plain request heads", "off", slow_heads),
    ("reconnecting clients from 100 addresses", "off", reconnecting),
    ("idle telnet and SSH connections", "off", idle_telnet_ssh),
    ("idle telnet and SSH connections from 1,000 addresses", "off", idle_from_thousand),
    ("SSH password guesses", "off", ssh_guesses),
    ("pipelined SSH password guesses", "off", ssh_pipelined_guesses),
    ("telnet password guesses from 100 addresses", "off", telnet_guesses),
    ("web password guesses from 24 addresses", "off", web_guesses),
    ("web password guesses beside the administrator's address", "off", web_guesses_beside_admin),
    ("UPnP malformed requests", "off", upnp_requests),
    ("SSDP searches with a huge MX", "off", ssdp_floods),
    ("patient attackers on telnet and SSH from ever new addresses", "off", patient_attackers),
    ("refused connections from two addresses", "on", refused_connections),
    ("logins from a refused address", "on", refused_logins),
]


class HostileHosts(unittest.TestCase):
    def port(self, service):
        return self.board.offset + service

    def ssh_command(self, source, password):
        return ["sshpass", "-p", password, "ssh", "-tt", "-p", str(self.port(22)), "-b", source,
                "-o", "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null", "-o", "LogLevel=ERROR",
                "-o", "ConnectTimeout=20", "-o", "NumberOfPasswordPrompts=1",
                "-o", "PreferredAuthentications=password", "admin@127.0.0.1"]

    def setUp(self):
        for tool in ("curl", "ssh", "sshpass", "snmpget"):
            if not shutil.which(tool):
                self.skipTest(tool + " is not installed")
        # The management address on the loopback (UPnP runs on it), and the
        # SSDP hosts of its subnet.
        for address in (MGMT_ADDRESS, SSDP_SEEKER, SSDP_FLOODER):
            subprocess.run(["ip", "addr", "add", address + "/32", "dev", "lo"], check=True)
        self.traps = TrapStation()
        self.traps.start()
        self.addCleanup(self.traps.stop)
        self.board = web_browser.Board(["password=" + PASSWORD, "https=1"], 1, ready_path="/l2devicedesc.xml")
        self.addCleanup(self.board.stop)
        self.rss = RssWatch(self.board.proc.pid)
        self.rss.start()
        self.addCleanup(self.rss.stop)
        self.relay = Relay(MGMT_ADDRESS, 80, self.port(80))
        self.relay.start()
        self.addCleanup(self.relay.stop)
        self.console = Console(self.board)
        self.console.expect("Username: ")
        for line, prompt in (("admin", "Password: "), (PASSWORD, "COMMAND> "), ("enable", "Username: "),
                             ("admin", "Password: "), (PASSWORD, "Switch# "), ("configuration", "Switch(Config)# ")):
            self.console.send(line, prompt)
        for line in ("snmp functionality enable", "snmp notify enable", "snmp group add g1 version 2 access rw",
                     "snmp user add u1 group g1 version 2",
                     "snmp community add %s group g1 mgmt-ip %s" % (COMMUNITY, ADMIN),
                     "snmp trapstation add %s community %s type none trap-version 2" % (TRAP_STATION, TRAP_COMMUNITY),
                     "interface %d" % MARKER_PORT):
            self.console.send(line, "# ")
        self.console.send("rate-limit egress 1024", MARKER)
        self.console.send("exit", "Switch(Config)# ")
        self.stop = threading.Event()
        self.made = {}
        self.tried = {}
        self.failed = []
        self.upnp_taken = []
        self.upnp_on = self.start_upnp()
        self.uptimes = []

    # ------------------------------------------------------------ set-up

    def curl(self, path, form=None, cookie=None, tls=True, source=ADMIN):
        url = "%s://127.0.0.1:%d%s" % ("https" if tls else "http", self.port(443 if tls else 80), path)
        cmd = ["curl", "-sk", "--max-time", str(ADMIN_WITHIN_S), "--interface", source, "-D", "-", url]
        if form is not None:
            cmd += ["-d", form]
        if cookie:
            cmd += ["-b", "Switch=" + cookie]
        return run(cmd, timeout=ADMIN_WITHIN_S + 5)

    def web_login(self, source=ADMIN):
        """The session cookie, or None, and what the board answered."""
        _, out = self.curl("/login.cgi", "user=admin&pass=%s&vtime=1" % PASSWORD, source=source)
        m = re.search(r"(?im)^Set-Cookie: Switch=([0-9A-F]{24});", out)
        return (m.group(1) if m else None), out

    def start_upnp(self):
        """Switches UPnP on from the web; True once it answers a search."""
        cookie = until(lambda: self.web_login()[0], "the first web login", 120)
        self.curl("/upnp_enable.cgi", "AdvtExpTime=1800&TTL=4&PktRptCount=2", cookie)
        self.curl("/logout.cgi", cookie=cookie)
        try:
            return until(lambda: not self.ssdp_discovery(), "the UPnP device's answer", 60)
        except AssertionError:
            return False

    # ------------------------------------------------------------ checks
    # Each gives "" when it holds, else what was seen.

    def admin_telnet(self, source=ADMIN, within=ADMIN_WITHIN_S, every=0.5):
        def attempt():
            try:
                s = connect(source, self.port(23), timeout=ADMIN_WITHIN_S)
            except OSError as e:
                return "no connection: %s" % e
            got = b""
            try:
                for prompt, answer in ((b"Login: ", b"admin"), (b"Password: ", PASSWORD.encode()),
                                       (b"COMMAND> ", b"logout")):
                    while prompt not in got:
                        chunk = s.recv(4096)
                        if not chunk:
                            return "closed before %r: %r" % (prompt, got[-300:])
                        got += chunk
                    got = got[got.index(prompt) + len(prompt):]
                    s.sendall(answer + b"\r\n")
                while s.recv(4096):
                    pass
                return ""
            except OSError as e:
                return "%s after %r" % (e, got[-300:])
            finally:
                s.close()
        return tries(attempt, self.board, within, every)

    def admin_ssh(self, source=ADMIN, within=ADMIN_WITHIN_S, every=0.5):
        def attempt():
            status, out = run(self.ssh_command(source, PASSWORD), stdin=b"help\nlogout\n")
            if status == 0 and "COMMAND> " in out:
                return ""
            return "status %s: %s" % (status, out[-300:])
        return tries(attempt, self.board, within, every)

    def admin_retrying(self):
        """With the list off, while the patient attackers run: in each of
        three rounds a telnet login, then an SSH login, each from an address
        the board has never seen, retried about once a second, in within
        30 s."""
        if self.phase != "off":
            return ""  # the list refuses the attackers' addresses
        faults = []
        sources = iter(RETRYING_ADMINS)
        for round_ in range(3):
            for what, check in (("telnet", self.admin_telnet), ("SSH", self.admin_ssh)):
                source = next(sources)
                fault = check(source, within=30, every=0.8)
                if fault:
                    faults.append("round %d, %s from %s: %s" % (round_ + 1, what, source, fault))
        return "; ".join(faults)

    def admin_http(self):
        """The plain port in HTTPS mode: "/" leads to the TLS port, and the
        UPnP description is served."""
        def attempt():
            status, out = self.curl("/", tls=False)
            if status != 0 or not re.search(r"(?m)^HTTP/1\.[01] 302", out) or "Location: https://" not in out:
                return "/: status %s: %s" % (status, out[:300])
            status, out = self.curl("/l2devicedesc.xml", tls=False)
            if status != 0 or "<UDN>" not in out:
                return "/l2devicedesc.xml: status %s: %s" % (status, out[:300])
            return ""
        return tries(attempt, self.board)

    def admin_https(self, source=ADMIN):
        def attempt():
            cookie, out = self.web_login(source)
            if not cookie:
                return "login refused: %s" % out[-300:]
            status, page = self.curl("/system.htm", cookie=cookie, source=source)
            self.curl("/logout.cgi", cookie=cookie, source=source)
            if status == 0 and re.search(r"(?m)^HTTP/1\.[01] 200", page) and "</html>" in page.lower():
                return ""
            return "page: status %s: %s" % (status, page[:300])
        return tries(attempt, self.board)

    def admin_https_at_once(self):
        """Five logins in a row, each let in at its first try, while an
        address sharing the administrator's low bits guesses."""
        for i in range(5):
            cookie, out = self.web_login()
            if not cookie:
                return "login %d refused: %s" % (i + 1, out[-300:])
            self.curl("/logout.cgi", cookie=cookie)
        return ""

    def admin_parallel_pages(self, count=24):
        """A browser's parallel connections: `count` pages asked at once over
        HTTPS with the session cookie, every one answered whole."""
        def attempt():
            cookie, out = self.web_login()
            if not cookie:
                return "login refused: %s" % out[-300:]
            url = "https://127.0.0.1:%d/system.htm" % self.port(443)
            cmd = ["curl", "-sSk", "--parallel", "--parallel-immediate", "--parallel-max", str(count),
                   "--max-time", str(ADMIN_WITHIN_S), "--interface", ADMIN, "-b", "Switch=" + cookie,
                   "-w", "%{http_code} %{size_download}\\n"]
            for _ in range(count):
                cmd += ["-o", "/dev/null", url]
            _, out = run(cmd, timeout=ADMIN_WITHIN_S + 5)
            self.curl("/logout.cgi", cookie=cookie)
            answers = re.findall(r"(?m)^(\d{3}) (\d+)$", out)
            whole = [a for a in answers if a[0] == "200" and int(a[1]) > 1000]
            if len(whole) == count:
                return ""
            errors = sorted(set(re.findall(r"curl: \(\d+\)[^\n]*", out)))
            return "%d of %d pages answered; statuses %s; curl: %s" % (
                len(whole), count, sorted(set(a[0] for a in answers)), errors)
        return tries(attempt, self.board)

    def admin_snmp(self):
        status, out = run(["snmpget", "-On", "-m", "", "-v2c", "-c", COMMUNITY, "-t", "3", "-r", "3",
                           "udp:127.0.0.1:%d" % self.port(161), "1.3.6.1.2.1.1.3.0"])
        m = re.search(r"Timeticks: \((\d+)\)", out)
        if status == 0 and m:
            self.uptimes.append(int(m.group(1)))
            return ""
        return "status %s: %s" % (status, out[-300:])

    def board_seconds(self):
        """The board's uptime in seconds (SNMP), None when it does not answer."""
        status, out = run(["snmpget", "-On", "-m", "", "-v2c", "-c", COMMUNITY, "-t", "3", "-r", "3",
                           "udp:127.0.0.1:%d" % self.port(161), "1.3.6.1.2.1.1.3.0"])
        m = re.search(r"Timeticks: \((\d+)\)", out)
        return int(m.group(1)) / 100 if status == 0 and m else None

    def ssdp_discovery(self):
        """Searches with a huge MX: a control point's on the management
        subnet is answered with the description's URL (each of the four
        types) while the access list is off; a host outside the subnet, and
        once the list is on a host it does not name, gets no answer within
        the 5 s an MX may ask for (board time)."""
        listed_off = getattr(self, "phase", "off") != "on"
        unanswered = [ssdp_search(LISTED[0], SSDP_FLOOD_MX)]
        seeker = ssdp_search(SSDP_SEEKER, SSDP_FLOOD_MX)
        if not listed_off:
            unanswered.append(seeker)
        try:
            if listed_off:
                got = ssdp_answers(seeker, ADMIN_WITHIN_S)
                if not got:
                    return "no answer"
                if not all(UPNP_LOCATION in a for a in got) or len({re.search(r"(?m)^ST: (.*)$", a).group(1).strip()
                                                                      for a in got}) != 4:
                    return "answered: %s" % got[:4]
            sent = self.board_seconds()
            if sent is None:
                return "the board's uptime unknown"
            give_up = time.monotonic() + 60
            while (self.board_seconds() or sent) < sent + UPNP_MX_MAX_S + 2 and time.monotonic() < give_up:
                for sock in unanswered:
                    got = ssdp_answers(sock, 0.2)
                    if got:
                        return "%s was answered: %s" % (sock.getsockname()[0], got[:1])
            return ""
        finally:
            seeker.close()
            unanswered[0].close()

    def upnp_library_closed(self):
        out = subprocess.run(["ss", "-ltnH"], capture_output=True, text=True).stdout
        if re.search(r":%d\s" % UPNP_LIBRARY_PORT, out):
            return "something listens on port %d: %s" % (UPNP_LIBRARY_PORT, out)
        if self.upnp_taken:
            return "connections to port %d taken at %s" % (UPNP_LIBRARY_PORT, sorted(set(self.upnp_taken)))
        return ""

    def rss_bounded(self):
        kind = "sanitized" if sanitized(self.board.args[0]) else "optimised"
        print("the board's resident memory at most: %d MB (%s)" % (self.rss.most // 1024, kind), file=sys.stderr)
        if self.rss.most > RSS_CEILING_MB[kind] * 1024:
            return "%d MB resident, above %d MB" % (self.rss.most // 1024, RSS_CEILING_MB[kind])
        return ""

    def no_restart(self):
        faults = []
        if self.board.proc.poll() is not None:
            faults.append("the process ended with status %s" % self.board.proc.returncode)
        text = self.console.text()
        if text.count("Boot loader") != 1 or self.board.boots() != 1:
            faults.append("booted %d times" % text.count("Boot loader"))
        if "Exception" in text:
            faults.append(text[text.index("Exception") - 10:][:200])
        if any(b <= a for a, b in zip(self.uptimes, self.uptimes[1:])):
            faults.append("the uptime went back: %s" % self.uptimes)
        return "; ".join(faults)

    def console_rate(self):
        most = max_count(self.log_rate.samples, RATE_WINDOW_S)
        if most > LOG_LINES_BURST + LOG_LINES_PER_S * RATE_WINDOW_S:
            return "%d log lines in %d s on the console (%d in all)" % (most, RATE_WINDOW_S, self.log_rate.count)
        return ""

    def trap_rate(self):
        times = [t for t in self.traps.times if t >= self.attack_began]
        if not times:
            return "no trap at all (the refused logins ask for authenticationFailure traps)"
        samples = [(self.attack_began, 0)] + [(t, i + 1) for i, t in enumerate(times)] + \
                  [(self.attack_ended, len(times))]
        most = max_count(samples, RATE_WINDOW_S)
        if most > TRAPS_BURST + TRAPS_PER_S * RATE_WINDOW_S:
            return "%d traps in %d s (%d in all)" % (most, RATE_WINDOW_S, len(times))
        return ""

    def flash_log_kept(self):
        def attempt():
            cookie, out = self.web_login()
            if not cookie:
                return "no web login: " + out[-200:]
            _, csv = self.curl("/events.csv", "cat=-1&mask=0xffffffff&target=1", cookie)
            self.curl("/logout.cgi", cookie=cookie)
            if MARKER in csv:
                return ""
            rows = re.findall(r"(?m)^\d+,.*", csv)  # the newest first
            return "the flash log lost %r (%d records now, the newest: %s)" % (MARKER, len(rows), rows[:1])
        return tries(attempt, self.board)

    def guessers_log_in(self):
        """The list goes off first, so every guesser is a host again."""
        self.console.send("mgmt-accesslist disable", "Switch(Config)# ")
        faults = []
        for what, check in (("telnet from " + WIDE[0], lambda: self.admin_telnet(WIDE[0])),
                            ("SSH from " + LISTED[3], lambda: self.admin_ssh(LISTED[3])),
                            ("HTTPS from " + WEB_GUESSERS[0], lambda: self.admin_https(WEB_GUESSERS[0]))):
            fault = check()
            if fault:
                faults.append("%s: %s" % (what, fault))
        return "; ".join(faults)

    def clean_exit(self):
        for line, prompt in (("exit", "Switch# "), ("exit", "COMMAND> ")):
            self.console.send(line, prompt)
        self.board.proc.stdin.close()
        try:
            status = self.board.proc.wait(60)
        except subprocess.TimeoutExpired:
            return "still running 60 s after the console's input ended"
        return "" if status == 0 else "ended with status %d" % status

    CHECKS_DURING = [
        ("telnet login", admin_telnet),
        ("SSH login", admin_ssh),
        ("telnet login from a new address", lambda self: self.admin_telnet(NEWCOMERS[self.phase][0])),
        ("SSH login from a new address", lambda self: self.admin_ssh(NEWCOMERS[self.phase][1])),
        ("telnet and SSH logins from never-seen addresses retrying about once a second", admin_retrying),
        ("HTTP page", admin_http),
        ("HTTPS login and page", admin_https),
        ("HTTPS logins at once beside a guesser", admin_https_at_once),
        ("parallel HTTPS pages from the administrator's address", admin_parallel_pages),
        ("SNMP get", admin_snmp),
        ("SSDP discovery", ssdp_discovery),
    ]
    CHECKS_AFTER = [
        ("no restart, uptime growing", no_restart),
        ("console log lines per second bounded", console_rate),
        ("traps per second bounded", trap_rate),
        ("flash log keeps the line from before", flash_log_kept),
        ("guessing hosts log in again", guessers_log_in),
        ("nothing takes a connection on the UPnP library's port", upnp_library_closed),
        ("resident memory bounded", rss_bounded),
        ("clean exit", clean_exit),
    ]

    # ------------------------------------------------------------ the test

    def start_attacks(self, phase):
        skipped = set(filter(None, os.environ.get("HOSTILE_SKIP", "").split(",")))
        started = []
        for name, starts, fn in ATTACKS:
            if starts == phase and name not in skipped:
                threading.Thread(target=fn, args=(self, name), name=name, daemon=True).start()
                started.append(name)
        # Every attack under way before the administrator tries.
        try:
            until(lambda: all(self.tried.get(n) for n in started), "the attacks", 60)
        except AssertionError:
            pass
        return started

    def check(self, phase, checks):
        for name, fn in checks:
            with self.subTest(check=name, phase=phase):
                try:
                    fault = fn(self)
                except Exception as e:  # a check that cannot even run has failed
                    fault = "%s: %s" % (type(e).__name__, e)
                if fault:
                    self.failed.append("%s (%s)" % (name, phase))
                self.assertEqual(fault, "", "%s (%s): %s" % (name, phase, fault))

    def test_the_administrator_gets_in_while_every_attack_runs(self):
        self.check("before", [("UPnP answers searches", lambda self: "" if self.upnp_on else "no answer to a search"),
                              ("nothing listens on the UPnP library's port", HostileHosts.upnp_library_closed)])
        self.log_rate = ConsoleRate(self.console)
        self.log_rate.start()
        self.attack_began = time.monotonic()
        for phase in ("off", "on"):
            if self.board.proc.poll() is not None:
                break  # the checks after tell how it ended
            if phase == "on":
                listed = [ADMIN] + LISTED + list(NEWCOMERS["on"])
                for line in ["mgmt-accesslist ipaddr " + a for a in listed] + ["mgmt-accesslist enable"]:
                    self.console.send(line, "Switch(Config)# ")
            began = time.monotonic()
            self.phase = phase
            self.start_attacks(phase)
            self.check(phase, self.CHECKS_DURING)
            self.stop.wait(max(0.0, PHASE_MIN_S - (time.monotonic() - began)))
        self.stop.set()
        for t in threading.enumerate():
            if t.name in [a[0] for a in ATTACKS]:
                t.join(60)
        self.attack_ended = time.monotonic()
        self.log_rate.done.set()
        self.log_rate.join()
        print("what the attackers made: %s" % self.made, file=sys.stderr)
        self.check("after", self.CHECKS_AFTER)
        print("checks failed: %s" % (", ".join(self.failed) or "none"), file=sys.stderr)


def main():
    _, argv = web_browser.board_args()
    web_browser.own_network_namespace("HOSTILE_HOSTS_NETNS")
    web_browser.run_tests(argv, skip_if_all_skipped=True)


if __name__ == "__main__":
    main()
