#!/usr/bin/env python3
"""The logging, TACACS+ and time pages of a booted switchfw, over HTTP as a
browser's forms post them: the record pages and their navigator, the
search and the CSV export (read back with python3's csv module), the
syslog servers (a UDP socket of the test), the TACACS+ table and logins against
tests/netservices/tacacs_server.py over the web and telnet, and the clock
from chrony. The whole file runs in a network namespace of its own (the
board's loopback services, chrony on port 123, the syslog receiver).

Run by CTest with --switchfw, --seed and --tacacs-server; exit status 77
means skipped (no namespaces or no chronyd).
"""
import csv
import io
import os
import re
import shutil
import socket
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_browser  # noqa: E402  (the board of the browser tests)
from web_browser import until  # noqa: E402

SKIP = 77
PASSWORD = "sesame"
TACACS_SERVER = None


def text_of(html):
    """A page's text: tags dropped, &nbsp; as blanks."""
    return re.sub(r"\s+", " ", re.sub(r"<[^>]*>", "", html).replace("&nbsp;", " ")).strip()


class Client:
    """HTTP/1.0 requests as the forms send them, with the session cookie."""

    def __init__(self, board):
        self.port = board.offset + 80
        self.cookie = None

    def request(self, path, form=None, cookie=True, source="127.0.0.1"):
        return web_browser.http_request(self.port, path, form, self.cookie if cookie else None, source=source)

    def get(self, path):
        return self.request(path)[2]

    def post(self, path, form):
        return self.request(path, form)[2]

    def login(self, user="admin", password=PASSWORD, source="127.0.0.1"):
        """The session cookie, or None when the login is refused."""
        _, heads, _ = self.request("/login.cgi", "user=%s&pass=%s&vtime=1" % (user, password), cookie=False,
                                   source=source)
        for name, value in heads:
            m = re.match(r"Switch=([0-9A-F]{24});", value) if name.lower() == "set-cookie" else None
            if m:
                return m.group(1)
        return None

    def log_in(self):
        # The web server answers before the saved password is loaded.
        self.cookie = until(self.login, "the first login")


def free_port(kind=socket.SOCK_DGRAM):
    with socket.socket(socket.AF_INET, kind) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class TelnetText:
    """A telnet session to the board and all it has sent so far."""

    def __init__(self, board, timeout):
        self.sock = socket.create_connection(("127.0.0.1", board.offset + 23), timeout=timeout)
        self.got = b""

    def wait_for(self, what):
        """Reads on until `what` has come; False when the switch closed first."""
        while what not in self.got:
            chunk = self.sock.recv(4096)
            if not chunk:
                return False
            self.got += chunk
        return True

    def send(self, data):
        self.sock.sendall(data)

    def close(self):
        self.sock.close()


class BoardTest(unittest.TestCase):
    SEED = ["password=" + PASSWORD]
    TIME_SCALE = 1

    def setUp(self):
        self.board = web_browser.Board(self.SEED, self.TIME_SCALE)
        self.addCleanup(self.board.stop)
        self.web = Client(self.board)
        self.web.log_in()
        self.peers = []
        self.addCleanup(self.stop_peers)

    def stop_peers(self):
        for p in self.peers:
            p.kill()
            p.wait()
            if p.stdout:
                p.stdout.close()

    def failed_logins(self, names):
        """A refused login for each name, each from a loopback address of
        its own (the first 127.0.0.1): a refusal pauses its address's next
        logins, which would then go unchecked and unlogged."""
        for n in names:
            i = self.failed_count = getattr(self, "failed_count", 0) + 1
            self.assertIsNone(self.web.login(n, "no", "127.0.%d.%d" % ((i - 1) // 250, (i - 1) % 250 + 1)))

    def record_indexes(self, page):
        return [int(i) for i in re.findall(r"<tr><td>(\d+)</td>", page)]


class LoggingPages(BoardTest):
    def test_masks_in_row_order(self):
        self.web.get("/logger_set.cgi?p0=15&p1=1&p2=0")
        page = self.web.get("/loggers.htm")
        checked = re.findall(r'name="l(\d)(\d)" (checked)?', page)
        self.assertEqual({r + l: bool(c) for r, l, c in checked},
                         {"00": True, "01": True, "02": True, "03": True, "10": True, "11": False, "12": False,
                          "13": False, "20": False, "21": False, "22": False, "23": False})
        self.assertIn("var rowCount = 3;", page)

    def test_record_pages_newest_first_with_names_as_text(self):
        # The RAM ring keeps INFO only, the refused logins' level, from empty.
        self.web.get("/logger_set.cgi?p0=4&p1=1&p2=1")
        self.web.get("/logger_clr.cgi?idx=0")
        self.failed_logins(["<b>x"] + ["user%d" % i for i in range(119)])
        first = self.web.get("/logview.htm?target=0&page=1")
        self.assertIn("Page 1 of 3", first)
        self.assertEqual(self.record_indexes(first), list(range(120, 70, -1)))
        last = self.web.get("/logview.htm?target=0&page=3")
        self.assertIn("Page 3 of 3", last)
        self.assertEqual(self.record_indexes(last), list(range(20, 0, -1)))
        # The oldest record holds the first name, as text.
        self.assertIn("Incorrect login username(&lt;b&gt;x) or password from 127.0.0.1", last)
        self.assertNotIn("<b>x", last)
        # A target that is no ring's and a page beyond the end: the RAM
        # ring's last page; no fields: its first.
        self.assertIn("Page 3 of 3", self.web.get("/logview.htm?target=7&page=9"))
        self.assertIn("Page 1 of 3", self.web.get("/logview.htm"))
        nav = text_of(self.web.get("/logview.htm?target=0&page=2"))
        self.assertIn("Previous 1, 2, 3 Next", nav)
        # One page: no navigation block.
        self.web.get("/logger_clr.cgi?idx=0")
        self.failed_logins(["alone"])
        one = self.web.get("/logview.htm?target=0&page=1")
        self.assertIn("Page 1 of 1", one)
        self.assertNotIn("Next", one)

    def test_record_pages_keep_the_flash_ring_through_a_flood(self):
        # A flood of refused logins to the flash ring (INFO on): it takes its
        # burst of lines, then counts the rest, and keeps what it held.
        self.web.get("/logger_set.cgi?p0=0&p1=4&p2=0")
        self.web.get("/logger_clr.cgi?idx=1")
        self.failed_logins(["before"])
        self.failed_logins("n%d" % i for i in range(260))
        first = self.web.get("/logview.htm?target=1&page=1")
        pages = int(re.search(r"Page 1 of (\d+)", first).group(1))
        self.assertLessEqual(pages, 5)  # at most 1 + 200 records: the flash ring's burst
        self.assertNotIn("username(n259)", first)
        last = self.web.get("/logview.htm?target=1&page=%d" % pages)
        self.assertIn("Incorrect login username(before) or password from 127.0.0.1", last)

    def test_search_and_the_csv_file(self):
        self.web.get("/logger_set.cgi?p0=7&p1=1&p2=0")
        self.failed_logins(['say "hi", then go'])
        status, heads, body = self.web.request("/events.csv", "cat=41&mask=0xffffffff&target=0")
        self.assertEqual(status, 200)
        self.assertIn(("Content-Disposition", 'attachment; filename="events.csv"'), heads)
        self.assertTrue(body.startswith("Index, Level , Category ,    Time    , Message \n"), body[:200])
        rows = list(csv.reader(io.StringIO(body)))[1:]
        self.assertTrue(rows)
        for r in rows:
            self.assertEqual(len(r), 5, r)
            self.assertEqual(r[2], "WEB")
            self.assertRegex(r[3], r"^\d{4}/[ \d]\d/[ \d]\d [ \d]\d:\d\d:\d\d$")
        self.assertIn('Incorrect login username(say "hi", then go) or password from 127.0.0.1', [r[4] for r in rows])
        # The level mask: INFO records only, then ERROR records only.
        info = self.web.post("/logresult.cgi", "cat=-1&mask=4&target=0")
        self.assertIn("Search Results - Memory", info)
        levels = re.findall(r"<tr><td>\d+</td><td>(\w+)</td>", info)
        self.assertTrue(levels)
        self.assertEqual(set(levels), {"INFO"})
        errors = self.web.post("/logresult.cgi", "cat=-1&mask=1&target=0")
        self.assertEqual(set(re.findall(r"<tr><td>\d+</td><td>(\w+)</td>", errors)) - {"ERROR"}, set())
        self.assertIn("TELNETD", self.web.post("/logresult.cgi", "cat=44&mask=4&target=0"))
        self.assertNotIn("<td>WEB</td>", self.web.post("/logresult.cgi", "cat=44&mask=4&target=0"))
        find = self.web.get("/logfind.htm?target=1")
        self.assertIn('name="target" value="1"', find)
        self.assertIn('value="67">LOCKPORT', find)

    def test_a_syslog_server_added_on_the_page_receives_then_is_removed(self):
        # The receiver is bound before the board learns its port: no datagram
        # can come before it listens.
        rx = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.addCleanup(rx.close)
        rx.bind(("127.0.0.1", 0))
        rx.setblocking(False)
        port = rx.getsockname()[1]
        self.assertIn("Invalid IP address!", self.web.post("/logger_add.cgi", "name=x&ip=1.2.3&port=514&fac=16"))
        page = self.web.post("/logger_add.cgi", "name=%3Ci%3Elog&ip=127.0.0.1&port=" + str(port) + "&fac=17")
        self.assertIn("Add Logging Server", page)
        table = self.web.get("/loggers.htm")
        self.assertIn("Server: &lt;i&gt;log<br>127.0.0.1:%d<br>Facility:local1" % port, table)
        self.assertIn('href="logger_del.cgi?idx=3">DELETE', table)
        self.web.get("/logger_set.cgi?p0=7&p1=1&p2=0&p3=4")
        self.failed_logins(["to-syslog"])
        got = b""

        def received():
            nonlocal got
            try:
                got += rx.recv(65536)
            except BlockingIOError:
                pass
            return b"to-syslog" in got
        until(received, "the syslog datagram")
        self.assertIn(b"<142>", got)  # local1 x 8 + INFO
        self.web.get("/logger_del.cgi?idx=3")
        self.assertNotIn("Server:", self.web.get("/loggers.htm"))


class LargeFlashLog(BoardTest):
    # The flash ring as long use leaves it (a peer's flood no longer can):
    # 960 records, 20 pages with the few that the boot adds.
    SEED = BoardTest.SEED + ["flashlog=960"]

    def test_navigator_of_page_7_of_20(self):
        page = self.web.get("/logview.htm?target=1&page=7")
        self.assertIn("Page 7 of 20", page)
        self.assertIn("Previous 1, 2, 3 ... 6, 7, 8 ... 18, 19, 20 Next", text_of(page))
        self.assertNotIn('page=7"', page)
        self.assertIn('<a href="logview.htm?target=1&page=8">8</a>', page)
        self.assertIn("1, 2, 3 ... 18, 19, 20", text_of(self.web.get("/logview.htm?target=1&page=2")))


class TacacsPages(BoardTest):
    def start_server(self):
        port = free_port(socket.SOCK_STREAM)
        rec = os.path.join(self.board.dir, "tac.txt")
        p = subprocess.Popen(["python3", TACACS_SERVER, "--listen", "127.0.0.1", "--serve", str(port), "--key",
                              "tackey", "--user", "netop:tacpw", "--record", rec], stdout=subprocess.PIPE)
        self.peers.append(p)
        self.assertIn(b"ready", p.stdout.readline())
        return port

    def telnet_login(self, user, password):
        """The telnet session's answer after a login (up to the prompt)."""
        t = TelnetText(self.board, 60)
        try:
            if not t.wait_for(b"Login: "):
                return t.got
            t.send(user.encode() + b"\r\n")
            t.wait_for(b"Password: ")
            t.send(password.encode() + b"\r\n")
            t.wait_for(b"COMMAND> ")
            t.send(b"logout\r\n")
        except OSError:
            pass
        finally:
            t.close()
        return t.got

    def test_table_mode_and_logins(self):
        w = self.web
        self.assertIn("Please add tacacs+ server first!", w.post("/tac_sta.cgi", "tac_type=1"))
        self.assertNotIn("ERROR", w.post("/tac_sta.cgi", "tac_type=2"))
        self.assertIn('getElementById("tacsta").value = "2"', w.get("/tacplus.htm"))
        w.post("/tac_sta.cgi", "tac_type=0")
        port = self.start_server()
        add = "/tacadd.cgi"
        refusals = [
            ("D_IP=1.2.3&PRI=1&KEY=k&PORT=49&TIMEOUT=5", "Invalid TACACS+ Server IP!"),
            ("D_IP=127.0.0.1&PRI=1&KEY=%s&PORT=49&TIMEOUT=5" % ("k" * 20), "Invalid Key String !"),
            ("D_IP=127.0.0.1&PRI=1&KEY=a+b&PORT=49&TIMEOUT=5", "Invalid Key String !"),
            ("D_IP=127.0.0.1&PRI=65536&KEY=k&PORT=49&TIMEOUT=5", "Invalid Priority !"),
            ("D_IP=127.0.0.1&PRI=1&KEY=k&PORT=0&TIMEOUT=5", "Invalid Authentication Port !"),
            ("D_IP=127.0.0.1&PRI=1&KEY=k&PORT=49&TIMEOUT=121", "Invalid Timeout for Retry !"),
        ]
        for form, message in refusals:
            self.assertIn(message, w.post(add, form), form)
        page = w.post(add, "D_IP=127.0.0.1&PRI=5&KEY=tackey&PORT=%d&TIMEOUT=5" % port)
        self.assertIn("<td>127.0.0.1</td><td>5</td>", page)
        self.assertIn("Tac+ Priority conflict!", w.post(add, "D_IP=10.0.0.2&PRI=5&KEY=k&PORT=49&TIMEOUT=5"))
        self.assertIn("Tac+ Server conflict!", w.post(add, "D_IP=127.0.0.1&PRI=6&KEY=k&PORT=49&TIMEOUT=5"))
        w.post(add, "D_IP=10.0.0.2&PRI=1&KEY=&PORT=49&TIMEOUT=1")
        self.assertIn("Tac+ Server full!", w.post(add, "D_IP=10.0.0.3&PRI=9&KEY=k&PORT=49&TIMEOUT=5"))
        table = w.get("/tacplus.htm")
        self.assertEqual(re.findall(r"<td>(\d+\.\d+\.\d+\.\d+)</td><td>(\d+)</td>", table), [("10.0.0.2", "1"), ("127.0.0.1", "5")])
        self.assertIn("Maximal number of Servers : 2", text_of(table))
        # The edit page of the second server (by priority) holds no key.
        edit = w.get("/showtac.cgi?id=1")
        self.assertIn('name="D_IP2" maxlength="15" value="127.0.0.1"', edit)
        self.assertIn('name="KEY2" maxlength="16" autocomplete="off" value=""', edit)
        for p in (table, edit):
            self.assertNotIn("tackey", p)
        # TACACS+ only: two servers, the first may go, the last may not.
        w.post("/tac_sta.cgi", "tac_type=1")
        w.get("/tacdel.cgi?id=0")
        self.assertIn("Tacacs+ server must remain, when only TACACS+ Authentication Type enabled!",
                      w.get("/tacdel.cgi?id=0"))
        # Saving the edit page unchanged keeps the key: the server's user
        # still logs in, over the web and telnet; the local account no more.
        form = "D_IP=127.0.0.1&PRI=5&KEY=&PORT=%d&TIMEOUT=5&ID=0" % port
        self.assertIn("<td>127.0.0.1</td><td>5</td>", w.post("/tacmod.cgi", form))
        self.assertIsNone(w.login("admin", PASSWORD))
        # A new login from this address takes the place of the session; the
        # refusal just before keeps the address refused for a moment.
        w.cookie = until(lambda: w.login("netop", "tacpw"), "the login after the refused one")
        self.assertIn(b"COMMAND> ", self.telnet_login("netop", "tacpw"))
        # A refused change leaves the server.
        refused = w.post("/tacmod.cgi", "D_IP=127.0.0.1&PRI=5&KEY=&PORT=%d&TIMEOUT=0&ID=0" % port)
        self.assertIn("Invalid Timeout for Retry !", refused)
        self.assertIn("<td>127.0.0.1</td><td>5</td>", w.get("/tacplus.htm"))
        self.assertIsNotNone(w.login("netop", "tacpw"))


class TimePage(BoardTest):
    TIME_SCALE = 10

    def start_chrony(self):
        if not shutil.which("chronyd"):
            self.skipTest("needs chronyd (chrony)")
        d = self.board.dir
        with open(os.path.join(d, "chrony.conf"), "w") as f:
            f.write("local stratum 8\nallow\nbindaddress 127.0.0.1\ncmdport 0\npidfile %s/chronyd.pid\n"
                    "driftfile %s/drift\n" % (d, d))
        # -x: never the host's clock.
        p = subprocess.Popen(["chronyd", "-d", "-x", "-u", "root", "-f", os.path.join(d, "chrony.conf")],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.peers.append(p)
        return p

    def last_update(self):
        m = re.search(r'<td id="last">([^<]*)</td>', self.web.get("/time.htm"))
        return m.group(1) if m else None

    def changes_logged(self):
        return self.web.post("/logresult.cgi", "cat=41&mask=4&target=0").count("Time settings changed")

    def test_sntp_from_local_time_then_the_same_post_again(self):
        chrony = self.start_chrony()
        w = self.web
        self.assertIn("N/A", self.last_update())
        self.assertIn("Invalid NTP server address!", w.post("/settime.cgi", "timezone=26&service=0&server=bad&interval=1440"))
        form = "timezone=26&service=0&server=127.0.0.1&interval=1440"
        # chrony may need a moment before it answers: the post queries once.
        until(lambda: w.post("/settime.cgi", form) and "OK at " in self.last_update(), "an answer from chrony")
        page = w.get("/time.htm")
        self.assertIn("var polling = 1;", page)
        # The host's clock, through chrony.
        self.assertEqual(int(re.search(r'<span id="now">(\d+)/', page).group(1)), time.gmtime().tm_year)
        answered = self.last_update()
        self.assertRegex(answered, r"^OK at \w{3} \w{3} \d{2} \d{2}:\d{2}:\d{2} \d{4}\n$")
        logged = self.changes_logged()
        # The same post again: nothing saved, no query (chrony is gone and
        # the last answer stays).
        chrony.kill()
        chrony.wait()
        self.peers.remove(chrony)
        w.post("/settime.cgi", form)
        self.assertEqual(self.last_update(), answered)
        self.assertEqual(self.changes_logged(), logged)
        # A server that does not answer.
        w.post("/settime.cgi", "Daylight=1&timezone=27&service=0&server=127.0.0.9&interval=60")
        self.assertRegex(self.last_update(), r"^Connection failed at \w{3} \w{3} \d{2} \d{2}:\d{2}:\d{2} \d{4}\n$")
        page = w.get("/time.htm")
        self.assertIn("var zone = 27;", page)
        self.assertIn("var interval = 60;", page)

    def test_local_time_switches_sntp_off(self):
        w = self.web
        w.post("/settime.cgi", "timezone=26&service=0&server=127.0.0.9&interval=1440")
        self.assertIn("var polling = 1;", w.get("/time.htm"))
        w.post("/settime.cgi", "timezone=26&service=1&Mon=5&Day=6&Year=2010&Hour=7&Min=8&Sec=9")
        page = w.get("/time.htm")
        self.assertIn("var polling = 0;", page)
        self.assertIn('<span id="now">2010/5/6 7:', page)
        # A day that does not exist leaves the clock.
        w.post("/settime.cgi", "timezone=26&service=1&Mon=2&Day=30&Year=2011&Hour=7&Min=8&Sec=9")
        self.assertIn('<span id="now">2010/5/6 ', w.get("/time.htm"))
        # updatetime.cgi without a server change asks the configured one.
        self.assertIn("Time Zone --", w.get("/updatetime.cgi?cfm=yes"))


def main():
    global TACACS_SERVER
    args, argv = web_browser.board_args("--tacacs-server")
    TACACS_SERVER = args.tacacs_server
    # A network namespace of the file's own: port 123 and the loopback
    # receivers are this test's alone.
    web_browser.own_network_namespace("WEB_ADMIN_NETNS")
    web_browser.run_tests(argv)


if __name__ == "__main__":
    main()
