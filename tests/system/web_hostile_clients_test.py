#!/usr/bin/env python3
"""Careless and hostile clients of a booted switchfw (default mode), with
Python's sockets and ssl module and the switch's own telnet client:
peers that reset TLS handshakes and answers halfway, and the connections of
every other TCP service (telnet, SSH, the outgoing telnet, TACACS+, with a
syslog server that is not there); 200 clients that trickle their request
heads over HTTP and over HTTPS while others want their pages; the cookies'
attributes and the names of the HTTPS certificate, checked by a client that
verifies it; HTTPS logins with curl while 250 slow clients keep coming
back to the plain port, and beside 32 TLS clients that never speak; pages
over HTTP and HTTPS while two listed addresses and a refused one flood
both ports with silent, slow and trickling clients; password guesses from
many addresses, each held by its own pause, never another address's (nor,
when every entry holds one, an address that logged in before); requests
whose heads are long, and 32 at once from one address (also with ab); and
refused logins and bad SNMP communities as fast as they go, with few traps
to show for it. The whole
file runs in a network namespace of its own (the switch's telnet client
calls port 23, the trap station listens on 162).

Run by CTest with --switchfw and --seed; exit status 77 means skipped.
"""
import collections
import http.client
import itertools
import os
import re
import select
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_browser  # noqa: E402  (the board of the browser tests)
from web_admin_pages_test import TelnetText  # noqa: E402
from web_browser import reset, unchecked_tls, until  # noqa: E402

PASSWORD = "sesame"
BIG_STATIC = "/sw_logo_bexoran.gif"  # several output blocks, no session needed
TACACS_PORT = 4949


def said(telnet, what):
    """Waits for `what` in what the telnet session has not yet used up;
    what came up to it is used up."""
    if not telnet.wait_for(what):
        return False
    telnet.got = telnet.got[telnet.got.index(what) + len(what):]
    return True


def set_cookies(headers):
    return [v for n, v in headers if n.lower() == "set-cookie"]


class ResettingPeer(threading.Thread):
    """A TCP server on 127.0.0.1:port that greets each client, reads what it
    sends for a moment and then resets the connection."""

    def __init__(self, port, greeting=b""):
        super().__init__(daemon=True)
        self.greeting = greeting
        self.served = 0
        self.sock = socket.socket()
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("127.0.0.1", port))
        self.sock.listen(8)

    def run(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            try:
                conn.sendall(self.greeting)
                if select.select([conn], [], [], 5)[0]:
                    conn.recv(4096)
            except OSError:
                pass
            reset(conn)
            self.served += 1

    def stop(self):
        self.sock.close()


def client_hello():
    """A TLS client's first flight, as bytes."""
    outgoing = ssl.MemoryBIO()
    tls = unchecked_tls().wrap_bio(ssl.MemoryBIO(), outgoing)
    try:
        tls.do_handshake()
    except ssl.SSLWantReadError:
        pass
    return outgoing.read()


class Trickler(threading.Thread):
    """`count` clients that each send one byte of a request head that never
    ends every `interval` seconds, and connect again when closed: at their
    next byte, or at once when `prompt` (plain only). Over TLS half finish
    the handshake first and half trickle their ClientHello."""

    def __init__(self, port, tls, count=200, interval=1.0, path="/login_win.htm", prompt=False, source="127.0.0.1"):
        super().__init__(daemon=True)
        self.port, self.tls, self.count, self.interval, self.path = port, tls, count, interval, path
        self.source = source
        self.prompt = prompt and not tls
        self.done = threading.Event()
        self.rounds = 0
        self.opened = 0
        self.clients = [None] * count

    @staticmethod
    def head(path="/login_win.htm"):
        yield from b"GET %s HTTP/1.0\r\n" % path.encode()
        while True:
            yield from b"X-Slow: 1\r\n"

    def client_hello(self):
        return iter(client_hello())

    def open(self, i):
        s = socket.create_connection(("127.0.0.1", self.port), timeout=5, source_address=(self.source, 0))
        if not self.tls:
            return s, self.head(self.path)
        if i % 2:
            return s, self.client_hello()
        try:
            return unchecked_tls().wrap_socket(s), self.head(self.path)
        except OSError:
            s.close()
            raise

    def drop(self, i):
        if self.clients[i]:
            self.clients[i][0].close()
        self.clients[i] = None

    def step(self, i):
        """Client i's next byte, on a new connection when it has none."""
        try:
            if self.clients[i] is None:
                self.clients[i] = self.open(i)
                self.opened += 1
            s, data = self.clients[i]
            byte = next(data, None)
            if byte is None or s.send(bytes([byte])) != 1:
                raise OSError("ended")
        except (OSError, ValueError):
            self.drop(i)

    def one_prompt_client(self, i):
        """Client i alone: a byte every interval, and a new connection as
        soon as the switch ends the one it has."""
        while not self.done.is_set():
            self.step(i)
            if not self.clients[i]:  # no connection to be had: the next try later
                self.done.wait(self.interval)
                continue
            s = self.clients[i][0]
            try:
                ended = bool(select.select([s], [], [], self.interval)[0]) and s.recv(4096) == b""
            except OSError:
                ended = True
            if ended:
                self.drop(i)
            if i == 0:
                self.rounds += 1
        self.drop(i)

    def run(self):
        if self.prompt:
            # One thread each: a connect that waits for the switch's queue
            # holds up no other client.
            threads = [threading.Thread(target=self.one_prompt_client, args=(i,), daemon=True)
                       for i in range(self.count)]
            for t in threads:
                t.start()
            for t in threads:
                t.join()
            return
        while not self.done.is_set():
            for i in range(self.count):
                self.step(i)
            self.rounds += 1
            self.done.wait(self.interval)
        for i in range(self.count):
            self.drop(i)

    def stop(self):
        self.done.set()
        self.join(60)


class Opener(threading.Thread):
    """Connections from the loopback address `source` to `port`, about
    `rate` a second, that never say a word (with `hello`: nothing after a
    TLS ClientHello); the newest `keep` are held open (older ones closed),
    and one the switch ends is not opened again."""

    def __init__(self, port, source, rate=30, keep=64, hello=False):
        super().__init__(daemon=True)
        self.port, self.source, self.rate, self.keep = port, source, rate, keep
        self.greeting = client_hello() if hello else b""
        self.done = threading.Event()
        self.opened = 0

    def run(self):
        held = collections.deque()
        while not self.done.is_set():
            try:
                held.append(socket.create_connection(("127.0.0.1", self.port), timeout=5,
                                                     source_address=(self.source, 0)))
                held[-1].sendall(self.greeting)
                self.opened += 1
            except OSError:
                pass
            while len(held) > self.keep:
                held.popleft().close()
            self.done.wait(1.0 / self.rate)
        for s in held:
            s.close()

    def stop(self):
        self.done.set()
        self.join(60)


class BoardCase(unittest.TestCase):
    SEED = ["password=" + PASSWORD]
    TIME_SCALE = 10
    HTTPS = False

    def setUp(self):
        seed = self.SEED + (["https=1"] if self.HTTPS else [])
        # In HTTPS mode the plain port serves only "/" and the UPnP files.
        self.board = web_browser.Board(seed, self.TIME_SCALE, ready_path="/l2devicedesc.xml")
        self.addCleanup(self.board.stop)
        self.port = self.board.offset + (443 if self.HTTPS else 80)
        # The web server answers before the saved password is loaded.
        until(lambda: self.login()[0], "the first login", 120)

    def get(self, path, **kw):
        try:
            return web_browser.http_request(self.port, path, tls=self.HTTPS, **kw)
        except (OSError, http.client.HTTPException):
            return None, [], b""

    def login(self, vtime="1"):
        """The session cookie (the local account, or a TACACS+ mode that
        falls back to it), and the answer's "Set-Cookie" values."""
        _, heads, _ = self.get("/login.cgi", form="user=admin&pass=%s&vtime=%s" % (PASSWORD, vtime))
        for c in set_cookies(heads):
            m = re.match(r"Switch=([0-9A-F]{24});", c)
            if m:
                return m.group(1), set_cookies(heads)
        return None, set_cookies(heads)

    def assert_running(self):
        self.assertIsNone(self.board.proc.poll(), "the board stopped")

    def curl_login(self):
        """A login over HTTPS with curl: its exit status and whether the
        answer set the session cookie."""
        r = subprocess.run(["curl", "-sk", "--max-time", "120", "-o", "/dev/null", "-D", "-", "-d",
                            "user=admin&pass=%s&vtime=1" % PASSWORD, "https://127.0.0.1:%d/login.cgi" % self.port],
                           capture_output=True, text=True)
        return r.returncode, re.search(r"(?im)^Set-Cookie: Switch=[0-9A-F]{24};", r.stdout) is not None

    def login_from(self, source, password):
        _, heads, body = web_browser.http_request(self.port, "/login.cgi", source=source,
                                                  form="user=admin&pass=%s&vtime=1" % password)
        return any(c.startswith("Switch=") and not c.startswith("Switch=INVALID") for c in set_cookies(heads)), body

    def configure(self, lines):
        t = TelnetText(self.board, 60)
        self.addCleanup(t.close)
        for prompt, answer in ((b"Login: ", b"admin"), (b"Password: ", PASSWORD.encode()), (b"COMMAND> ", b"enable"),
                               (b"Username: ", b"admin"), (b"Password: ", PASSWORD.encode())):
            self.assertTrue(said(t, prompt), t.got)
            t.send(answer + b"\r\n")
        for line in lines:
            self.assertTrue(said(t, b"# "), t.got)
            t.send(line.encode() + b"\r\n")
        self.assertTrue(said(t, b"# "), t.got)


class PeersThatGoAway(BoardCase):
    HTTPS = True

    def peer(self, port, greeting=b""):
        p = ResettingPeer(port, greeting)
        p.start()
        self.addCleanup(p.stop)
        return p

    def tls_aborts(self, count):
        """Handshakes reset after the server's first flight, and requests
        reset before their answers are read."""
        for _ in range(count):
            s = socket.create_connection(("127.0.0.1", self.port), timeout=30)
            t = unchecked_tls().wrap_socket(s, do_handshake_on_connect=False)
            t.setblocking(False)
            try:
                t.do_handshake()
            except ssl.SSLWantReadError:
                select.select([t], [], [], 30)
            reset(t)
        for _ in range(count):
            t = unchecked_tls().wrap_socket(socket.create_connection(("127.0.0.1", self.port), timeout=30))
            t.sendall(("GET %s HTTP/1.0\r\n\r\n" % BIG_STATIC).encode())
            reset(t)

    def telnet_login_reset(self):
        t = TelnetText(self.board, 60)
        self.assertTrue(t.wait_for(b"Login: "), t.got)
        t.send(b"admin\r\n")
        reset(t.sock)

    def ssh_reset(self, after_kex):
        """A client that resets after the version lines, or after the
        server's key exchange offer; False while SSH is not up yet."""
        with socket.create_connection(("127.0.0.1", self.board.offset + 22), timeout=60) as s:
            if not s.recv(256).startswith(b"SSH-2.0"):
                return False
            s.sendall(b"SSH-2.0-probe\r\n")
            if after_kex:
                s.recv(4096)
            reset(s)
            return True

    def test_peers_that_reset_midway_stop_nothing(self):
        tacacs = self.peer(TACACS_PORT)
        # The switch's telnet client: the remote asks for the terminal
        # type, so the switch answers, and then resets.
        self.peer(23, b"\xff\xfd\x18remote login: ")
        cookie, _ = self.login()
        self.assertIsNotNone(cookie)
        # A syslog server nobody runs: every log line is sent to a closed port.
        self.get("/logger_add.cgi", form="name=gone&ip=127.0.0.1&port=9&fac=16", cookie=cookie)
        self.tls_aborts(20)
        for after_kex in (False, True):
            until(lambda: self.ssh_reset(after_kex), "the SSH server")
        self.telnet_login_reset()
        t = TelnetText(self.board, 60)
        self.addCleanup(t.close)
        for prompt, answer in ((b"Login: ", b"admin"), (b"Password: ", PASSWORD.encode()), (b"COMMAND> ", b"enable"),
                               (b"Username: ", b"admin"), (b"Password: ", PASSWORD.encode()),
                               (b"Switch# ", b"telnet 127.0.0.1"), (b"remote login: ", b"typed after the reset")):
            self.assertTrue(said(t, prompt), t.got)
            t.send(answer + b"\r\n")
        self.assertTrue(said(t, b"Connection Closed"), t.got)
        # TACACS+ first, then the local account: the server resets every try.
        self.get("/tacadd.cgi", form="D_IP=127.0.0.1&PRI=1&KEY=key&PORT=%d&TIMEOUT=5" % TACACS_PORT, cookie=cookie)
        self.get("/tac_sta.cgi", form="tac_type=2", cookie=cookie)
        self.assertIsNotNone(self.login("2")[0])
        self.assertGreater(tacacs.served, 0)
        self.tls_aborts(5)
        # Still serving, over TLS, plain and telnet.
        self.assert_running()
        self.assertEqual(self.get(BIG_STATIC)[0], 200)
        self.assertEqual(web_browser.http_request(self.board.offset + 80, "/")[0], 302)
        t.send(b"\r\n")
        self.assertTrue(said(t, b"Switch# "), t.got)
        self.assert_running()


class SlowHeads(BoardCase):
    # The board's clock at the host's pace: only the slot given to a new
    # client, not the bound on heads or the idle limit, can end a slow
    # client while the pages are asked for.
    TIME_SCALE = 1

    def test_slow_heads_shut_no_one_out(self):
        flood = Trickler(self.port, self.HTTPS)
        flood.start()
        self.addCleanup(flood.stop)
        until(lambda: flood.rounds >= 2, "the slow clients", 120)
        answered = sum(self.get("/login_win.htm", timeout=60)[0] == 200 for _ in range(30))
        self.assertEqual(answered, 30)
        self.assertGreaterEqual(flood.opened, 200)
        self.assert_running()


class SlowHeadsOverTls(SlowHeads):
    HTTPS = True


class SlowPlainClientsBesideHttps(BoardCase):
    # As SlowHeads: the clock at the host's pace.
    TIME_SCALE = 1
    HTTPS = True

    def test_handshakes_outlast_slow_plain_clients(self):
        # The plain port in HTTPS mode serves "/" (a redirect): the slow
        # clients' request lines are taken, their heads never end.
        flood = Trickler(self.board.offset + 80, False, count=250, path="/", prompt=True)
        flood.start()
        self.addCleanup(flood.stop)
        until(lambda: flood.rounds >= 2, "the slow clients", 120)
        results = [self.curl_login() for _ in range(60)]
        self.assertEqual([r for r in results if r != (0, True)], [])
        self.assertGreaterEqual(flood.opened, 250)
        self.assert_running()


class SilentHandshakes(BoardCase):
    HTTPS = True

    def test_silent_tls_clients_hold_no_slot_for_long(self):
        # A handshake that is only starting keeps its slot for a moment;
        # clients that never say a word lose theirs all the same.
        silent = [socket.create_connection(("127.0.0.1", self.port), timeout=60) for _ in range(32)]
        for s in silent:
            self.addCleanup(s.close)
        until(lambda: self.curl_login() == (0, True), "a login beside 32 silent clients", 120)
        for s in silent:
            try:
                closed = bool(select.select([s], [], [], 60)[0]) and s.recv(4096) == b""
            except OSError:
                closed = True
            self.assertTrue(closed)


class FloodsFromOtherAddresses(BoardCase):
    # As SlowHeads: the clock at the host's pace.
    TIME_SCALE = 1
    HTTPS = True
    SEED = BoardCase.SEED + ["ipaccess=127.0.0.1,127.0.0.2,127.0.0.3"]

    def plain_get(self, path):
        """curl's status and redirect target for a GET on the plain port."""
        r = subprocess.run(["curl", "-s", "--max-time", "120", "-o", "/dev/null", "-w", "%{http_code} %{redirect_url}",
                            "http://127.0.0.1:%d%s" % (self.board.offset + 80, path)],
                           capture_output=True, text=True)
        return r.stdout

    def test_no_address_shuts_others_out(self):
        tls, plain = self.port, self.board.offset + 80
        # The access list refuses 127.0.0.9: over TLS it is closed before
        # any handshake.
        with socket.create_connection(("127.0.0.1", tls), timeout=60, source_address=("127.0.0.9", 0)) as s:
            self.assertEqual(s.recv(4096), b"")
        # Silent TLS clients, slow plain ones and TLS ones that trickle or
        # reconnect, from two listed addresses and a refused one.
        floods = [Opener(tls, "127.0.0.2"), Opener(tls, "127.0.0.3", rate=15), Opener(tls, "127.0.0.9"),
                  Opener(plain, "127.0.0.9", rate=15),
                  Trickler(plain, False, count=60, path="/", prompt=True, source="127.0.0.3"),
                  Trickler(tls, True, count=40, source="127.0.0.2")]
        for f in floods:
            f.start()
            self.addCleanup(f.stop)
        until(lambda: all(f.opened >= 40 for f in floods), "the floods", 120)
        for _ in range(10):
            self.assertEqual(self.curl_login(), (0, True))
            self.assertEqual(self.plain_get("/l2devicedesc.xml"), "200 ")
        # The plain port sends every other path to its TLS form.
        self.assertEqual(self.plain_get("/login_win.htm?a=1"),
                         "302 https://127.0.0.1:%d/login_win.htm?a=1" % tls)
        self.assert_running()


class HandshakesFromManyAddresses(BoardCase):
    # As SlowHeads: the clock at the host's pace.
    TIME_SCALE = 1
    HTTPS = True

    def test_many_addresses_each_opening_a_few_shut_no_one_out(self):
        # TLS clients from 80 addresses, each holding a slot or two, every
        # one a handshake just begun: silent, or stopping after their
        # ClientHello.
        floods = [Opener(self.port, "127.0.3.%d" % i, rate=5, keep=2, hello=i > 40) for i in range(1, 81)]
        for f in floods:
            f.start()
            self.addCleanup(f.stop)
        until(lambda: all(f.opened >= 10 for f in floods), "the floods", 120)
        for _ in range(10):
            self.assertEqual(self.curl_login(), (0, True))
        self.assert_running()


def exchange(port, data, tls=False, timeout=60):
    """`data` sent in one write on a new connection; all the switch answers
    until it ends the connection."""
    s = socket.create_connection(("127.0.0.1", port), timeout=timeout)
    if tls:
        s = unchecked_tls().wrap_socket(s)
    got = b""
    with s:
        s.sendall(data)
        try:
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    break
                got += chunk
        except OSError:  # a reset after the answer
            pass
    return got


class LongHeads(BoardCase):
    def test_heads_are_answered_whatever_their_length(self):
        form = ("user=admin&pass=%s&vtime=1" % PASSWORD).encode()
        post = (b"POST /login.cgi HTTP/1.0\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                b"Content-Length: %d\r\n" % len(form))
        lines = b"".join(b"X-Filler-%d: %s\r\n" % (i, b"f" * 90) for i in range(100))  # 10 KB
        cases = [
            # (what, sent in one write, what the answer begins with)
            ("a 10 KB head with its body", post + lines + b"\r\n" + form, b"HTTP/1.0 "),
            ("a header line of 4,000 bytes after 5 KB with the body",
             post + lines[:5000] + b"X-Long: " + b"l" * 3992 + b"\r\n\r\n" + form, b"HTTP/1.0 "),
            ("a request line of 4,093 bytes", b"GET /login_win.htm?" + b"q" * 4065 + b" HTTP/1.0\r\n\r\n",
             b"HTTP/1.0 200 "),
            ("a request line of 5,000 bytes", b"GET /login_win.htm?" + b"q" * 5000 + b" HTTP/1.0\r\n\r\n",
             b"HTTP/1.0 414 "),
            ("a header line of 5,000 bytes", b"GET /login_win.htm HTTP/1.0\r\nX-Long: " + b"l" * 5000 + b"\r\n\r\n",
             b"HTTP/1.0 431 "),
            ("a head of 24 KB in short lines", b"GET /login_win.htm HTTP/1.0\r\n" + b"X-Short: 1\r\n" * 2000 + b"\r\n",
             b"HTTP/1.0 431 "),
        ]
        for what, data, status in cases:
            with self.subTest(what):
                got = exchange(self.port, data, self.HTTPS)
                self.assertTrue(got.startswith(status), got[:200])
                if what.endswith("with its body") or what.endswith("with the body"):
                    self.assertRegex(got.decode("latin-1"), r"(?im)^Set-Cookie: Switch=[0-9A-F]{24};")
        self.assert_running()


    def test_bad_heads_are_answered_400_and_the_head_bound_is_exact(self):
        get = b"GET /login_win.htm HTTP/1.0\r\n"
        post = b"POST /login.cgi HTTP/1.0\r\nContent-Type: application/x-www-form-urlencoded\r\n"

        def head_of(size):
            """A GET whose head (request line, header lines and the empty
            line, line ends included) is `size` bytes long."""
            left = size - len(get) - 2
            lines = b""
            while left > 0:
                n = min(left, 1000)
                if 0 < left - n < 8:
                    n -= 8
                lines += b"X-F: " + b"f" * (n - 7) + b"\r\n"
                left -= n
            data = get + lines + b"\r\n"
            assert len(data) == size
            return data

        cases = [
            # (what, sent in one write, what the answer begins with)
            ("a head of exactly 16,384 bytes", head_of(16384), b"HTTP/1.0 200 "),
            ("a head of 16,385 bytes", head_of(16385), b"HTTP/1.0 431 "),
            ("a head of 20,000 bytes ending in its last read", head_of(20000), b"HTTP/1.0 431 "),
            ("16 KB of empty lines before the request line", b"\r\n" * 8200 + get + b"\r\n", b"HTTP/1.0 431 "),
            ("empty lines before the request line", b"\r\n\n\r\n" + get + b"\r\n", b"HTTP/1.0 200 "),
            ("Content-Length -1", post + b"Content-Length: -1\r\n\r\n", b"HTTP/1.0 400 "),
            ("Content-Length 5, 5", post + b"Content-Length: 5, 5\r\n\r\nuser=", b"HTTP/1.0 400 "),
            ("Content-Length 99999999999", post + b"Content-Length: 99999999999\r\n\r\n", b"HTTP/1.0 400 "),
            ("Content-Length twice", post + b"Content-Length: 5\r\nContent-length: 5\r\n\r\nuser=",
             b"HTTP/1.0 400 "),
            ("Content-Length with no digits", post + b"Content-Length:\r\n\r\n", b"HTTP/1.0 400 "),
            ("a request line of one word", b"GET\r\n\r\n", b"HTTP/1.0 400 "),
            ("a request line with a NUL byte", b"GET\x00/login_win.htm HTTP/1.0\r\n\r\n", b"HTTP/1.0 400 "),
            ("a header line with a NUL byte", get + b"X-A: a\x00b\r\n\r\n", b"HTTP/1.0 400 "),
        ]
        for what, data, status in cases:
            with self.subTest(what):
                got = exchange(self.port, data, self.HTTPS)
                self.assertTrue(got.startswith(status), got[:200])
        self.assert_running()


class LongHeadsOverTls(LongHeads):
    HTTPS = True


class BodyBudget(BoardCase):
    """A body larger than its page takes is answered 413 before it is read:
    none for a page without a form, the form's text block for a form, an
    upload only with a session."""

    def test_a_body_beyond_the_page_is_refused_before_it_is_read(self):
        cookie = self.login()[0]
        self.assertIsNotNone(cookie)

        def post(path, body, length=None, session=False, kind="application/x-www-form-urlencoded"):
            head = b"POST %s HTTP/1.0\r\nContent-Type: %s\r\nContent-Length: %d\r\n" % (
                path.encode(), kind.encode(), len(body) if length is None else length)
            if session:
                head += b"Cookie: Switch=%s\r\n" % cookie.encode()
            return head + b"\r\n" + body

        form = ("user=admin&pass=%s&vtime=1" % PASSWORD).encode()  # padded with blanks ("+")
        multipart = "multipart/form-data; boundary=xyz"
        upload = b"--xyz\r\nContent-Disposition: form-data; name=\"f\"; filename=\"a.txt\"\r\n\r\n" + \
            b"x" * 2000 + b"\r\n--xyz--\r\n"
        cases = [
            # (what, sent in one write, what the answer begins with)
            ("100 MB announced to the login form", post("/login.cgi", b"", 100000000), b"HTTP/1.0 413 "),
            ("a body to a page without a form", post("/", b"0123456789"), b"HTTP/1.0 413 "),
            ("a body to a page without a form, with a session", post("/login_win.htm", b"x", session=True),
             b"HTTP/1.0 413 "),
            ("a login form of 4,095 bytes", post("/login.cgi", form + b"+" * (4095 - len(form))), b"HTTP/1.0 "),
            ("a login form of 4,096 bytes", post("/login.cgi", form + b"+" * (4096 - len(form))),
             b"HTTP/1.0 413 "),
            ("an upload without a session", post("/restore.cgi", upload, kind=multipart), b"HTTP/1.0 413 "),
        ]
        # With the session (before a login below opens another).
        cases.insert(0, ("an upload with a session", post("/restore.cgi", upload, session=True, kind=multipart),
                         b"HTTP/1.0 200 "))
        for what, data, status in cases:
            with self.subTest(what):
                got = exchange(self.port, data, self.HTTPS)
                self.assertTrue(got.startswith(status), got[:200])
                if what == "a login form of 4,095 bytes":
                    self.assertRegex(got.decode("latin-1"), r"(?im)^Set-Cookie: Switch=[0-9A-F]{24};")
        self.assert_running()


class SlowBodies(BoardCase):
    # As SlowHeads: the clock at the host's pace.
    TIME_SCALE = 1

    def test_trickled_bodies_hold_no_slot_others_wait_for(self):
        # Form posts from four addresses, more than every slot, whose
        # bodies come a byte a second.
        head = (b"POST /login.cgi HTTP/1.0\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                b"Content-Length: 100000\r\n\r\n")
        socks = []
        for i in range(40):
            s = socket.create_connection(("127.0.0.1", self.port), timeout=60,
                                         source_address=("127.0.0.%d" % (2 + i % 4), 0))
            self.addCleanup(s.close)
            s.sendall(head)
            socks.append(s)
        stop = threading.Event()

        def trickle():
            while not stop.wait(1):
                for s in socks:
                    try:
                        s.send(b"x")
                    except OSError:
                        pass
        t = threading.Thread(target=trickle)
        t.start()
        self.addCleanup(t.join)
        self.addCleanup(stop.set)
        answered = sum(self.get("/login_win.htm", timeout=60)[0] == 200 for _ in range(10))
        self.assertEqual(answered, 10)
        self.assert_running()


class ParallelRequests(BoardCase):
    """A browser's parallel connections, or administrators behind one NAT
    address: every request from the one address is answered."""

    def page_request(self, cookie):
        return ("GET /system.htm HTTP/1.0\r\nCookie: Switch=%s\r\n\r\n" % cookie).encode()

    def test_every_request_from_one_address_is_answered(self):
        cookie, _ = self.login()
        self.assertIsNotNone(cookie)
        # 32 connections, each sending its request as soon as it stands.
        answers = [None] * 32

        def one(i):
            try:
                answers[i] = exchange(self.port, self.page_request(cookie), self.HTTPS)
            except OSError as e:
                answers[i] = repr(e).encode()
        threads = [threading.Thread(target=one, args=(i,)) for i in range(32)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        whole = [a for a in answers if a.startswith(b"HTTP/1.0 200 ") and b"</html>" in a.lower()]
        self.assertEqual(len(whole), 32, [a[:80] for a in answers if a not in whole])
        if not shutil.which("ab"):
            self.skipTest("ab (apache2-utils) is not installed")
        url = "%s://127.0.0.1:%d/system.htm" % ("https" if self.HTTPS else "http", self.port)
        r = subprocess.run(["ab", "-l", "-n", "640", "-c", "32", "-s", "60", "-C", "Switch=" + cookie, url],
                           capture_output=True, text=True, timeout=600)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertRegex(r.stdout, r"Complete requests:\s+640\n")
        self.assertRegex(r.stdout, r"Failed requests:\s+0\n")
        self.assertNotIn("Non-2xx responses", r.stdout)
        self.assert_running()


class ParallelRequestsOverTls(ParallelRequests):
    HTTPS = True


class PausesByAddress(BoardCase):
    # The clock at the host's pace: a pause is a second of it.
    TIME_SCALE = 1

    def test_a_guess_never_delays_another_address(self):
        # 127.0.4.1 shares the administrator's low bits: any table indexed
        # by them puts the two in one entry.
        stop = threading.Event()
        guesses = itertools.count()

        def guess():
            while not stop.is_set():
                try:
                    self.login_from("127.0.4.1", "wrong")
                except (OSError, http.client.HTTPException):
                    pass
                next(guesses)
        guesser = threading.Thread(target=guess)
        guesser.start()
        self.addCleanup(guesser.join)
        self.addCleanup(stop.set)
        for listed in (False, True):
            if listed:
                self.configure(["configuration", "mgmt-accesslist ipaddr 127.0.0.1", "mgmt-accesslist enable", "exit"])
            seen = next(guesses)
            until(lambda: next(guesses) > seen + 3, "guesses under way")
            let_in = [self.login_from("127.0.0.1", PASSWORD)[0] for _ in range(10)]
            self.assertEqual(let_in, [True] * 10, "with the access list" if listed else "without the access list")
        # The guesser itself is held by its own pause (or, listed out, refused).
        self.assertFalse(self.login_from("127.0.4.1", PASSWORD)[0])
        self.assert_running()



class PausesWhenEveryEntryIsTaken(BoardCase):
    # The board's clock at a tenth of the host's pace: a pause is 10 s of
    # the host's, time for more guessing addresses than the board keeps.
    TIME_SCALE = 0.1
    # The slowest clock the board takes, and a pause in the board's time.
    SLOWEST_SCALE = 0.01
    PAUSE_S = 1

    def test_an_address_that_logged_in_never_waits_for_guessers(self):
        guessers = ["127.0.%d.%d" % (10 + i // 250, 1 + i % 250) for i in range(1100)]
        scale = self.TIME_SCALE
        while True:
            self.assertTrue(self.login_from("127.0.0.1", PASSWORD)[0])
            pending = iter(guessers)
            lock = threading.Lock()

            def guess():
                while True:
                    with lock:
                        a = next(pending, None)
                    if a is None:
                        return
                    try:
                        self.login_from(a, "wrong")
                    except (OSError, http.client.HTTPException):
                        pass
            threads = [threading.Thread(target=guess) for _ in range(16)]
            began = time.monotonic()
            for t in threads:
                t.start()
            for t in threads:
                t.join()
            took = time.monotonic() - began
            newcomer = self.login_from("127.0.50.1", PASSWORD)[0]
            known = self.login_from("127.0.0.1", PASSWORD)[0]
            # Every entry held a running pause only if the first guesser's
            # outlasted both: else the round says nothing, and the next one
            # runs on a fresh board whose pauses outlast twice this round.
            if not self.login_from(guessers[0], PASSWORD)[0]:
                break
            if scale <= self.SLOWEST_SCALE:
                self.skipTest("no round of guesses within a pause even at the slowest clock")
            scale = max(self.SLOWEST_SCALE, min(scale / 2, self.PAUSE_S / (2 * took)))
            self.board.args[self.board.args.index("--time-scale") + 1] = str(scale)
            self.board.restart()
            until(lambda: self.login()[0], "the first login after the restart", 120)
        self.assertEqual((newcomer, known), (False, True))
        until(lambda: self.login_from("127.0.50.1", PASSWORD)[0], "the newcomer let in once pauses end",
              120 + 2 * self.PAUSE_S / scale)
        self.assert_running()


def snmp_get(community):
    """An SNMPv1 GetRequest for sysUpTime.0 with `community`."""
    varbinds = b"\x30\x0e\x30\x0c\x06\x08\x2b\x06\x01\x02\x01\x01\x03\x00\x05\x00"
    pdu = b"\x02\x01\x01\x02\x01\x00\x02\x01\x00" + varbinds
    body = b"\x02\x01\x00\x04" + bytes([len(community)]) + community + b"\xa0" + bytes([len(pdu)]) + pdu
    return b"\x30" + bytes([len(body)]) + body


class GuessesAndRefusals(BoardCase):
    # The clock at the host's pace: a pause is a second of it.
    TIME_SCALE = 1

    @staticmethod
    def traps(station):
        """The traps that reach the station until none has come for a while."""
        n = 0
        while select.select([station], [], [], 1.5)[0]:
            station.recv(4096)
            n += 1
        return n

    def assert_traps_bounded(self, station, flood):
        """The traps of a flood of refusals: some, and at most four a second
        (after a short burst)."""
        start = time.monotonic()
        flood()
        elapsed = time.monotonic() - start
        n = self.traps(station)
        self.assertGreaterEqual(n, 1)
        self.assertLessEqual(n, 4 * (elapsed + 3))

    def test_pauses_hold_for_any_number_of_addresses_and_traps_are_bounded(self):
        # Twenty addresses guess in turn: each address's pause holds (its
        # right password right after is refused unchecked), so long as the
        # round took less than the pause.
        for rnd in range(1, 6):
            guessers = ["127.0.%d.%d" % (rnd, i) for i in range(1, 21)]
            start = time.monotonic()
            for a in guessers:
                self.assertFalse(self.login_from(a, "wrong")[0])
            let_in = [self.login_from(a, PASSWORD)[0] for a in (guessers[0], guessers[-1])]
            if time.monotonic() - start < 0.8:
                break
        else:
            self.fail("no round of guesses within a pause")
        self.assertEqual(let_in, [False, False])
        # An address that did not guess is let in at once; a guesser once
        # its pause is over.
        ok, body = self.login_from("127.0.200.200", PASSWORD)
        self.assertTrue(ok, body)
        until(lambda: self.login_from(guessers[0], PASSWORD)[0], "the guesser let in after its pause", 30)

        station = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.addCleanup(station.close)
        station.bind(("127.0.0.1", 162))
        self.configure(["configuration", "snmp functionality enable", "snmp notify enable",
                        "snmp trapstation add 127.0.0.1 community trapc type none trap-version 2",
                        "mgmt-accesslist ipaddr 127.0.0.1", "mgmt-accesslist enable", "exit"])
        # Refused addresses post logins as fast as they can: each is
        # refused with its page, the traps stay few.
        self.assertIn("IP ERROR!Please check!", self.login_from("127.0.0.9", PASSWORD)[1])

        def refusals():
            for i in range(300):
                self.login_from("127.0.0.%d" % (9 + i % 3), PASSWORD)
        self.assert_traps_bounded(station, refusals)
        # Bad communities alike.
        agent = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.addCleanup(agent.close)

        def bad_communities():
            for i in range(300):
                agent.sendto(snmp_get(b"guess%d" % i), ("127.0.0.1", self.board.offset + 161))
        self.assert_traps_bounded(station, bad_communities)
        with open(os.path.join(self.board.dir, "console.txt"), errors="replace") as f:
            self.assertIn("authenticationFailure traps withheld", f.read())
        self.assert_running()


class EndlessHead(BoardCase):
    def test_a_head_that_never_ends_is_closed(self):
        s = socket.create_connection(("127.0.0.1", self.port), timeout=60)
        if self.HTTPS:
            s = unchecked_tls().wrap_socket(s)
        self.addCleanup(s.close)
        # A byte every second of the host's time (ten of the board's), each
        # well within the idle limit; the switch ends the connection all the
        # same, long before two minutes.
        closed = False
        try:
            for byte in itertools.islice(Trickler.head(), 120):
                if select.select([s], [], [], 1)[0]:
                    closed = s.recv(4096) == b""
                    break
                s.send(bytes([byte]))
        except OSError:
            closed = True
        self.assertTrue(closed)


class EndlessHeadOverTls(EndlessHead):
    HTTPS = True


class CookiesAndCertificate(BoardCase):
    HTTPS = True

    def verified_names(self, name):
        """Whether a client that trusts the switch's certificate accepts it
        for `name` (an address or a host name)."""
        pem = ssl.get_server_certificate(("127.0.0.1", self.port))
        with tempfile.NamedTemporaryFile("w", suffix=".pem") as f:
            f.write(pem)
            f.flush()
            ctx = ssl.create_default_context(cafile=f.name)
            ctx.verify_flags &= ~getattr(ssl, "VERIFY_X509_STRICT", 0)
            try:
                with ctx.wrap_socket(socket.create_connection(("127.0.0.1", self.port), timeout=30),
                                     server_hostname=name):
                    return True
            except ssl.SSLCertVerificationError:
                return False

    def test_cookies_carry_their_path_first_and_secure(self):
        cookie, cookies = self.login()
        self.assertIsNotNone(cookie)
        attrs = "; HttpOnly; SameSite=Strict; Secure"
        self.assertIn("Switch=%s; path=/%s" % (cookie, attrs), cookies)
        self.assertIn("VYXHID=1; expires=Sun, 16-Dec-1980 11:11:11 GMT; path=/login.cgi" + attrs, cookies)
        # Refreshed on a page, and made invalid at the logout, alike.
        _, heads, _ = self.get("/system.htm", cookie=cookie)
        self.assertEqual(set_cookies(heads), ["Switch=%s; path=/%s" % (cookie, attrs)])
        _, heads, _ = self.get("/logout.cgi", cookie=cookie)
        self.assertEqual(set_cookies(heads), ["Switch=INVALID; expires=Tue, 15-Jan-1980 10:10:10 GMT; path=/" + attrs])

    def test_certificate_names_the_management_address_and_follows_it(self):
        for name in ("192.168.1.254", "switch"):
            self.assertTrue(self.verified_names(name), name)
        self.assertFalse(self.verified_names("192.168.1.200"))
        cookie, _ = self.login()
        form = ("dhcp=0&original_dhcp=0&vlanid=1&ip=192.168.1.200&netmask=255.255.255.0&gateway=0.0.0.0"
                "&ifname=eth1&original_ip=192.168.1.254")
        self.assertEqual(self.get("/setip.cgi", form=form, cookie=cookie)[0], 200)
        until(lambda: self.verified_names("192.168.1.200"), "a certificate for the new address")
        self.assertFalse(self.verified_names("192.168.1.254"))
        self.assertTrue(self.verified_names("switch"))


def main():
    _, argv = web_browser.board_args()
    web_browser.own_network_namespace("WEB_HOSTILE_NETNS")
    web_browser.run_tests(argv)


if __name__ == "__main__":
    main()
