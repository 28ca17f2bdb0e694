#!/usr/bin/env python3
"""The admission matrix: attacks of a hostile network (rows) each beside
ordinary clients (columns), on a booted switchfw in default mode (HTTPS
on), the attackers at other 127/8 addresses, the clients at addresses the
attackers never use. Each cell boots nothing new: a row's attack runs, its
clients take their turns beside it, and the row's board ends with it.

Rows: slow 100 MB bodies from four addresses (8 connections each, to
/login.cgi and to "/", at about 1.5 KB/s, each started again when the
board ends it); ten addresses each holding a silent telnet connection and
coming back 1 s after the board closes it; the same on SSH; three silent
telnet holders from one address and one from another; telnet and SSH
connections 9 in 3 s held from ever new addresses, silent or saying only
their SSH version line.
Columns: five HTTPS logins in a row from a never-seen address (bound
10 s each); a telnet login by a person retrying every 3 s, and an SSH login
by one retrying every 1 s (bound 30 s); a telnet login whose password is
typed 20 s after the prompt.

The bounds are printed beside what each cell took, in a table; a cell
fails when its client does not get in within a generous multiple of its
bound (real seconds vary with the machine's load; the board's rules, not
its speed, decide whether it gets in at all). ADMISSION_FULL=1 also runs
the telnet and SSH clients at every retry pace (1, 3 and 10 s).

Run by CTest with --switchfw and --seed; exit status 77 means skipped.
"""
import http.client
import itertools
import os
import shutil
import socket
import subprocess
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_browser  # noqa: E402
from hostile_hosts_test import Console  # noqa: E402

PASSWORD = "sesame"
WEB_BOUND_S = 10
CLI_BOUND_S = 30
SLACK = 3  # a generous multiple of a bound, for a loaded machine
ADMIN = "127.0.0.1"
COMMUNITY = "c2"
CLIENTS = iter("127.9.%d.%d" % (i // 250, 1 + i % 250) for i in range(5000))


def connect(source, port, timeout=10):
    s = socket.socket()
    s.settimeout(timeout)
    try:
        s.bind((source, 0))
        s.connect(("127.0.0.1", port))
    except OSError:
        s.close()
        raise
    return s


class Attack:
    """Threads that run `step(stop)` over and over until stopped."""

    def __init__(self, steps):
        self.stop = threading.Event()
        self.threads = [threading.Thread(target=self.loop, args=(s,), daemon=True) for s in steps]
        for t in self.threads:
            t.start()

    def loop(self, step):
        while not self.stop.is_set():
            try:
                step(self.stop)
            except OSError:
                self.stop.wait(0.2)

    def end(self):
        self.stop.set()
        for t in self.threads:
            t.join(60)


def slow_body(board, source, path):
    """A 100 MB body announced and sent at about 1.5 KB/s; again once the
    board ends it."""
    def step(stop):
        with connect(source, board.offset + 80) as s:
            s.sendall(("POST %s HTTP/1.0\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                       "Content-Length: 100000000\r\n\r\n" % path).encode())
            s.settimeout(0.1)
            while not stop.is_set():
                s.sendall(b"x" * 150)
                try:
                    if s.recv(4096) == b"":
                        break
                except socket.timeout:
                    pass
        stop.wait(0.1)
    return step


def silent_holder(port, source):
    """One connection that says nothing, held until the board closes it;
    the next 1 s later."""
    def step(stop):
        with connect(source, port) as s:
            s.settimeout(0.5)
            while not stop.is_set():
                try:
                    if s.recv(4096) == b"":
                        break
                except socket.timeout:
                    pass
        stop.wait(1)
    return step


def patient_holder(port, first, greeting=b""):
    """Connections 9 in 3 s from one address until the board serves one
    (it says something, or keeps it open), which is held without a further
    word (`greeting` sent once) while the next comes from a new address."""
    addresses = ("127.%d.%d.%d" % (20 + n // 62500, n // 250 % 250, 1 + n % 250) for n in itertools.count(first))
    held = []

    def step(stop):
        source = next(addresses)
        while not stop.is_set():
            started = time.monotonic()
            try:
                s = connect(source, port, timeout=1)
            except OSError:
                stop.wait(0.333)
                continue
            s.settimeout(0.333)
            try:
                if greeting:
                    s.sendall(greeting)
                served = s.recv(1, socket.MSG_PEEK) != b""
            except socket.timeout:
                served = True  # kept open, unserved: held all the same
            except OSError:
                served = False
            if served:
                held.append(s)
                source = next(addresses)
            else:
                s.close()
            # Held connections the board closed are closed here too.
            for h in list(held):
                try:
                    h.setblocking(False)
                    if h.recv(4096) == b"":
                        held.remove(h)
                        h.close()
                except (BlockingIOError, socket.timeout):
                    pass
                except OSError:
                    held.remove(h)
                    h.close()
            stop.wait(max(0, 0.333 - (time.monotonic() - started)))
        for h in held:
            h.close()
    return step


def patient_ever_new(board):
    """Two streams each on telnet and SSH, holding every connection served,
    each next one from a new address."""
    return [patient_holder(board.offset + 23, 0), patient_holder(board.offset + 23, 10000),
            patient_holder(board.offset + 22, 20000), patient_holder(board.offset + 22, 30000)]


def idle_versions_ever_new(board):
    """SSH connections that say their version line only, held, from ever new
    addresses, four streams."""
    return [patient_holder(board.offset + 22, 40000 + 10000 * i, b"SSH-2.0-idle\r\n") for i in range(4)]


def slow_bodies(board):
    return [slow_body(board, "127.0.5.%d" % (1 + i // 8), "/login.cgi" if i % 2 else "/") for i in range(32)]


def telnet_holders(board):
    return [silent_holder(board.offset + 23, "127.0.6.%d" % (1 + i)) for i in range(10)]


def ssh_holders(board):
    return [silent_holder(board.offset + 22, "127.0.7.%d" % (1 + i)) for i in range(10)]


def telnet_three_and_one(board):
    return [silent_holder(board.offset + 23, "127.0.8.1") for _ in range(3)] + \
        [silent_holder(board.offset + 23, "127.0.8.2")]


class SilentServer:
    """A TACACS+ server that takes connections and never answers."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.port = self.sock.getsockname()[1]
        self.held = []
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)

    def start(self):
        """Listens from now on (before, a login finds no server and the
        local account decides at once: the console's own login)."""
        self.sock.listen(512)
        self.thread.start()

    def run(self):
        self.sock.settimeout(0.2)
        while not self.stop.is_set():
            try:
                self.held.append(self.sock.accept()[0])
            except OSError:
                pass

    def close(self):
        self.stop.set()
        if self.thread.is_alive():
            self.thread.join()
        for s in self.held + [self.sock]:
            s.close()


def login_post(board, source, password, timeout=60):
    """A login posted over HTTPS: whether it set the session cookie."""
    try:
        _, heads, _ = web_browser.http_request(board.offset + 443, "/login.cgi", tls=True, source=source,
                                               form="user=admin&pass=%s&vtime=1" % password, timeout=timeout)
    except (OSError, http.client.HTTPException):
        return False
    return any(v.startswith("Switch=") and not v.startswith("Switch=INVALID")
               for n, v in heads if n.lower() == "set-cookie")


def tacacs_logins(board):
    """Logins posted from four addresses, no password needed, each asking
    the silent TACACS+ server."""
    def poster(source):
        def step(stop):
            login_post(board, source, "x")
        return step
    return [poster("127.0.9.%d" % (1 + i)) for i in range(4)]


def web_guessers(board):
    """Wrong web passwords over HTTPS from 300 addresses in turn."""
    sources = ["127.0.10.%d" % (1 + i) for i in range(250)] + ["127.0.11.%d" % (1 + i) for i in range(50)]
    turn = iter(range(10 ** 9))

    def step(stop):
        login_post(board, sources[next(turn) % len(sources)], "wrong-guess")
    return [step] * 16


ROWS = [("slow 100 MB bodies, 4 addresses x 8", slow_bodies, []),
        ("10 returning silent telnet holders", telnet_holders, []),
        ("10 returning silent SSH holders", ssh_holders, []),
        ("3+1 silent telnet holders", telnet_three_and_one, []),
        ("patient holders from ever new addresses", patient_ever_new, []),
        ("idle SSH versions from ever new addresses", idle_versions_ever_new, []),
        ("silent TACACS+ server, logins from 4", tacacs_logins, ["tacacs"]),
        ("300 addresses guessing web passwords", web_guessers, [])]


def https_logins(board):
    """Five HTTPS logins in a row from one never-seen address."""
    source = next(CLIENTS)
    for _ in range(5):
        until = time.monotonic() + WEB_BOUND_S * SLACK
        while not login_post(board, source, PASSWORD, timeout=30):
            if time.monotonic() > until:
                return False
            time.sleep(1)
    return True


def telnet_once(board, source, wait_before_password=0):
    try:
        s = connect(source, board.offset + 23, timeout=CLI_BOUND_S * SLACK)
    except OSError:
        return False
    got = b""
    try:
        for prompt, answer, pause in ((b"Login: ", b"admin", 0), (b"Password: ", PASSWORD.encode(),
                                                                   wait_before_password),
                                      (b"COMMAND> ", b"logout", 0)):
            while prompt not in got:
                chunk = s.recv(4096)
                if not chunk:
                    return False
                got += chunk
            got = got[got.index(prompt) + len(prompt):]
            time.sleep(pause)
            s.sendall(answer + b"\r\n")
        return True
    except OSError:
        return False
    finally:
        s.close()


def ssh_once(board, source):
    cmd = ["sshpass", "-p", PASSWORD, "ssh", "-tt", "-p", str(board.offset + 22), "-b", source,
           "-o", "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null", "-o", "LogLevel=ERROR",
           "-o", "ConnectTimeout=%d" % (CLI_BOUND_S * SLACK), "-o", "NumberOfPasswordPrompts=1",
           "-o", "PreferredAuthentications=password", "admin@127.0.0.1"]
    try:
        r = subprocess.run(cmd, input=b"logout\n", capture_output=True, timeout=CLI_BOUND_S * SLACK)
    except subprocess.TimeoutExpired:
        return False
    return r.returncode == 0 and b"COMMAND> " in r.stdout + r.stderr


def retrying(once, every):
    """A person who tries again `every` seconds after being turned away."""
    def client(board):
        source = next(CLIENTS)
        until = time.monotonic() + CLI_BOUND_S * SLACK
        while time.monotonic() < until:
            if once(board, source):
                return True
            time.sleep(every)
        return False
    return client


def slow_typist(board):
    """A telnet login whose password comes 20 s after its prompt."""
    source = next(CLIENTS)
    until = time.monotonic() + CLI_BOUND_S * SLACK
    while time.monotonic() < until:
        if telnet_once(board, source, wait_before_password=20):
            return True
        time.sleep(1)
    return False


def browser(board):
    """A browser's 8 parallel HTTPS connections from the administrator's
    address, logged in: every page comes."""
    until = time.monotonic() + WEB_BOUND_S * SLACK
    cookie = None
    while cookie is None:
        try:
            _, heads, _ = web_browser.http_request(board.offset + 443, "/login.cgi", tls=True, source=ADMIN,
                                                   form="user=admin&pass=%s&vtime=1" % PASSWORD, timeout=30)
            cookie = next((v.split(";")[0].split("=", 1)[1] for n, v in heads if n.lower() == "set-cookie"
                           and v.startswith("Switch=") and not v.startswith("Switch=INVALID")), None)
        except OSError:
            pass
        if cookie is None:
            if time.monotonic() > until:
                return False
            time.sleep(1)
    got = []

    def page():
        try:
            status, _, body = web_browser.http_request(board.offset + 443, "/lag_lacp.htm", tls=True,
                                                       source=ADMIN, cookie=cookie, timeout=WEB_BOUND_S * SLACK)
            got.append(status == 200 and "login" not in body[:2000].lower())
        except OSError:
            got.append(False)
    threads = [threading.Thread(target=page) for _ in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return got == [True] * 8


def snmp_walk(board):
    """A walk of the system group by the administrator's station."""
    try:
        r = subprocess.run(["snmpwalk", "-On", "-m", "", "-v2c", "-c", COMMUNITY, "-t", "3", "-r", "3",
                            "udp:127.0.0.1:%d" % (board.offset + 161), "1.3.6.1.2.1.1"],
                           capture_output=True, timeout=60)
    except subprocess.TimeoutExpired:
        return False
    return r.returncode == 0 and r.stdout.count(b"\n") >= 5


COLUMNS = [("browser, 8 HTTPS", WEB_BOUND_S, browser),
           ("5 HTTPS logins", WEB_BOUND_S * 5, https_logins),
           ("telnet every 1 s", CLI_BOUND_S, retrying(telnet_once, 1)),
           ("telnet every 3 s", CLI_BOUND_S, retrying(telnet_once, 3)),
           ("telnet every 10 s", CLI_BOUND_S, retrying(telnet_once, 10)),
           ("SSH every 1 s", CLI_BOUND_S, retrying(ssh_once, 1)),
           ("SSH every 3 s", CLI_BOUND_S, retrying(ssh_once, 3)),
           ("SSH every 10 s", CLI_BOUND_S, retrying(ssh_once, 10)),
           ("telnet pw after 20 s", CLI_BOUND_S, slow_typist),
           ("SNMP walk", WEB_BOUND_S, snmp_walk)]
# The fixed subset CI runs: every row and every column at least once, the
# costly ones (the slow typist, the 10 s retries) once. ADMISSION_FULL=1
# runs every cell.
CI_CELLS = {
    "slow 100 MB bodies, 4 addresses x 8": ["browser, 8 HTTPS", "5 HTTPS logins", "SNMP walk"],
    "10 returning silent telnet holders": ["telnet every 1 s", "telnet every 3 s", "telnet pw after 20 s"],
    "10 returning silent SSH holders": ["SSH every 1 s", "SSH every 3 s", "SSH every 10 s"],
    "3+1 silent telnet holders": ["telnet every 3 s", "telnet every 10 s"],
    "patient holders from ever new addresses": ["telnet every 1 s", "SSH every 1 s", "telnet pw after 20 s"],
    "idle SSH versions from ever new addresses": ["SSH every 1 s", "SSH every 3 s"],
    # Telnet and SSH ask the silent server too and are refused at their
    # grace (TACACS+ decides once a server took the connection): web only.
    "silent TACACS+ server, logins from 4": ["5 HTTPS logins", "browser, 8 HTTPS", "SNMP walk"],
    "300 addresses guessing web passwords": ["5 HTTPS logins", "browser, 8 HTTPS", "SSH every 1 s"],
}
FULL = bool(os.environ.get("ADMISSION_FULL"))
# Cells that do not apply: with a TACACS+ server that took the connection,
# telnet and SSH logins wait for its answer to their grace and are refused
# (the web lets the local password decide after 3 s).
NOT_APPLICABLE = {"silent TACACS+ server, logins from 4": [n for n, _, _ in COLUMNS
                                                           if n.startswith(("telnet", "SSH"))]}


def configure_snmp(board):
    """The administrator's SNMP community, at the serial console."""
    console = Console(board)
    console.expect("Username: ")
    for line, prompt in (("admin", "Password: "), (PASSWORD, "COMMAND> "), ("enable", "Username: "),
                         ("admin", "Password: "), (PASSWORD, "Switch# "), ("configuration", "Switch(Config)# "),
                         ("snmp functionality enable", "# "), ("snmp group add g1 version 2 access rw", "# "),
                         ("snmp user add u1 group g1 version 2", "# "),
                         ("snmp community add %s group g1 mgmt-ip %s" % (COMMUNITY, ADMIN), "# ")):
        console.send(line, prompt)


class AdmissionMatrix(unittest.TestCase):
    def test_every_ordinary_client_gets_in_beside_every_attack(self):
        for tool in ("ssh", "sshpass", "snmpwalk"):
            if not shutil.which(tool):
                self.skipTest(tool + " is not installed")
        table = []
        for row, attack_of, needs in ROWS:
            seed = ["password=" + PASSWORD, "https=1"]
            server = None
            if "tacacs" in needs:
                # TACACS+ first: the local account decides when no server answers.
                server = SilentServer()
                seed.append("tacacs=2:127.0.0.1:%d:key" % server.port)
            board = web_browser.Board(seed, 1, ready_path="/l2devicedesc.xml")
            try:
                configure_snmp(board)
                if server:
                    server.start()
                attack = Attack(attack_of(board))
                time.sleep(3)  # the attack holds what it can first
                cells = []
                for name, bound, client in COLUMNS:
                    if (not FULL and name not in CI_CELLS[row]) or name in NOT_APPLICABLE.get(row, ()):
                        cells.append(None)
                        continue
                    start = time.monotonic()
                    ok = client(board)
                    cells.append((ok, time.monotonic() - start, bound))
                attack.end()
                self.assertIsNone(board.proc.poll(), "the board stopped under " + row)
            finally:
                board.stop()
                if server:
                    server.close()
            table.append((row, cells))
        width = max(len(r) for r, _ in table)
        heads = ["%s (%d s)" % (n, b) for n, b, _ in COLUMNS]
        lines = ["%-*s | %s" % (width, "attack \\ client (bound)", " | ".join(heads))]
        for row, cells in table:
            lines.append("%-*s | %s" % (width, row, " | ".join(
                "%-*s" % (len(heads[i]), "-" if c is None else ("in %.1f s" % c[1]) if c[0] else "FAILED")
                for i, c in enumerate(cells))))
        print("\n" + "\n".join(lines), flush=True)
        failed = ["%s / %s" % (row, COLUMNS[i][0]) for row, cells in table for i, c in enumerate(cells)
                  if c is not None and not c[0]]
        self.assertEqual(failed, [])


def main():
    _, argv = web_browser.board_args()
    web_browser.own_network_namespace("ADMISSION_MATRIX_NETNS")
    web_browser.run_tests(argv)


if __name__ == "__main__":
    main()
