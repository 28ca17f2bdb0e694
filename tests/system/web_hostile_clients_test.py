#!/usr/bin/env python3
"""Careless and hostile clients of a booted switchfw (default mode), with
Python's sockets and ssl module and the switch's own telnet client:
peers that reset TLS handshakes and answers halfway, and the connections of
every other TCP service (telnet, SSH, the outgoing telnet, TACACS+, with a
syslog server that is not there); 200 clients that trickle their request
heads over HTTP and over HTTPS while others want their pages; the cookies'
attributes and the names of the HTTPS certificate, checked by a client that
verifies it; HTTPS logins with curl while 250 slow clients keep coming
back to the plain port, and beside 32 TLS clients that never speak. The whole file runs in a network namespace of its
own (the switch's telnet client calls port 23).

Run by CTest with --switchfw and --seed; exit status 77 means skipped.
"""
import http.client
import itertools
import os
import re
import select
import socket
import ssl
import struct
import subprocess
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_browser  # noqa: E402  (the board of the browser tests)
from web_admin_pages_test import TelnetText  # noqa: E402
from web_browser import unchecked_tls, until  # noqa: E402

PASSWORD = "sesame"
BIG_STATIC = "/sw_logo_bexoran.gif"  # several output blocks, no session needed
TACACS_PORT = 4949


def reset(sock):
    """Closes with a reset instead of an orderly end."""
    try:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    except OSError:
        pass
    sock.close()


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


class Trickler(threading.Thread):
    """`count` clients that each send one byte of a request head that never
    ends every `interval` seconds, and connect again when closed: at their
    next byte, or at once when `prompt` (plain only). Over TLS half finish
    the handshake first and half trickle their ClientHello."""

    def __init__(self, port, tls, count=200, interval=1.0, path="/login_win.htm", prompt=False):
        super().__init__(daemon=True)
        self.port, self.tls, self.count, self.interval, self.path = port, tls, count, interval, path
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
        outgoing = ssl.MemoryBIO()
        tls = unchecked_tls().wrap_bio(ssl.MemoryBIO(), outgoing)
        try:
            tls.do_handshake()
        except ssl.SSLWantReadError:
            pass
        return iter(outgoing.read())

    def open(self, i):
        s = socket.create_connection(("127.0.0.1", self.port), timeout=5)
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
