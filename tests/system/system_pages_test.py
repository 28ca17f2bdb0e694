#!/usr/bin/env python3
"""The system administration pages of a booted switchfw (default mode),
posted as their forms post them: system texts, the idle timeout against a
telnet client and the web session, the restart, the SSH switch and host
key against openssh-client, the HTTPS switch against curl and openssl
s_client, the ping page, the access list, and the IP settings checks. The
whole file runs in a network namespace of its own.

Run by CTest with --switchfw and --seed; exit status 77 means skipped.
"""
import html
import os
import re
import select
import socket
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_browser  # noqa: E402  (the board of the browser tests)
from web_admin_pages_test import BoardTest as AdminBoardTest, TelnetText, text_of  # noqa: E402
from web_browser import until  # noqa: E402

SKIP = 77
PASSWORD = "sesame"
RESET_STATUS = 3  # --exit-on-reset


def empty_access_list(mode):
    return "mode=%d&" % mode + "&".join("ip%d=" % i for i in range(1, 9))


def access_form(mode, *entries):
    values = list(entries) + [""] * (8 - len(entries))
    return "mode=%d&" % mode + "&".join("ip%d=%s" % (i + 1, v) for i, v in enumerate(values))


def setip_form(dhcp=0, original_dhcp=0, vlanid=1, ip="192.168.1.254", netmask="255.255.255.0",
               gateway="0.0.0.0", ifname="eth1", original_ip="192.168.1.254"):
    return ("dhcp=%s&original_dhcp=%s&vlanid=%s&ip=%s&netmask=%s&gateway=%s&ifname=%s&original_ip=%s"
            % (dhcp, original_dhcp, vlanid, ip, netmask, gateway, ifname, original_ip))


def running_config(board):
    """"show running-config" on a telnet session, every page of it."""
    t = TelnetText(board, 60)
    try:
        for prompt, answer in ((b"Login: ", b"admin"), (b"Password: ", PASSWORD.encode()), (b"COMMAND> ", b"enable"),
                               (b"Username: ", b"admin"), (b"Password: ", PASSWORD.encode()),
                               (b"Switch# ", b"show running-config")):
            assert t.wait_for(prompt), t.got
            t.got = b""
            t.send(answer + b"\r\n")
        while not t.got.endswith(b"Switch# "):
            if t.got.rstrip().endswith(b"(q)uit"):
                t.send(b" ")
            chunk = t.sock.recv(4096)
            assert chunk, t.got
            t.got += chunk
        return t.got.decode("latin-1")
    finally:
        t.close()


def access_list_config(board):
    """The access-list lines of the running configuration, which must hold
    no line the console refuses."""
    config = running_config(board)
    assert "ERROR" not in config, config
    return [line for line in config.split("\r\n") if line.startswith("mgmt-accesslist")]


def message(page):
    m = re.search(r'<p class="message">(.*?)</p>', page, re.S)
    return html.unescape(m.group(1)) if m else None


def field(page, name):
    m = re.search(r'name="%s"[^>]*value="([^"]*)"' % name, page)
    return m.group(1) if m else None


class BoardTest(AdminBoardTest):
    """The admin pages' board, with the console and telnet at hand."""

    def exited(self):
        return self.board.proc.poll()

    def console(self):
        with open(os.path.join(self.board.dir, "console.txt"), "rb") as f:
            return f.read().decode("latin-1")

    def telnet_idle_close(self):
        """Logs in over telnet and waits, sending nothing, until the switch
        closes the session; the text received."""
        t = TelnetText(self.board, 120)
        try:
            self.assertTrue(t.wait_for(b"Login: "), t.got)
            t.send(b"admin\r\n")
            self.assertTrue(t.wait_for(b"Password: "), t.got)
            t.send(PASSWORD.encode() + b"\r\n")
            self.assertTrue(t.wait_for(b"COMMAND> "), t.got)
            self.assertFalse(t.wait_for(b"never sent"))
        finally:
            t.close()
        return t.got


class SystemAndAdmin(BoardTest):
    TIME_SCALE = 10

    def test_system_texts_are_shown_as_text_and_kept_over_a_restart(self):
        page = self.web.post("/sys_set.cgi", "sysname=<b>sw</b>&syslocation=a\"b&syscontact=x'y<")
        self.assertEqual(field(page, "sysname"), "&lt;b&gt;sw&lt;/b&gt;")
        self.assertEqual(field(page, "syslocation"), "a&quot;b")
        self.assertEqual(field(page, "syscontact"), "x&#39;y&lt;")
        self.assertNotIn("<b>sw</b>", page)
        # A text over 255 characters refuses the whole form; 255 is taken.
        page = self.web.post("/sys_set.cgi", "sysname=%s&syslocation=new&syscontact=new" % ("n" * 256))
        self.assertEqual(field(page, "syslocation"), "a&quot;b")
        page = self.web.post("/sys_set.cgi", "sysname=%s&syslocation=&syscontact=c" % ("n" * 255))
        self.assertEqual(field(page, "sysname"), "n" * 255)
        self.assertEqual(field(page, "syslocation"), "")
        # A post with fewer fields than the form changes nothing.
        self.web.post("/sys_set.cgi", "sysname=short")
        self.board.restart()
        self.web.log_in()
        page = self.web.get("/system.htm")
        self.assertEqual(field(page, "sysname"), "n" * 255)
        self.assertEqual(field(page, "syscontact"), "c")
        self.assertRegex(text_of(page), r"MAC Address ?[0-9A-F]{2}(-[0-9A-F]{2}){5}")
        # The simulated board's NVRAM has no DEVICE_NAME or CFE_VERSION: both
        # read "N/A", while the firmware version beside them is filled in.
        cell = lambda cell_id: re.search(r'<td id="%s">([^<]*)</td>' % cell_id, page).group(1)
        self.assertEqual(cell("device"), "N/A")
        self.assertEqual(cell("boot"), "N/A")
        self.assertRegex(cell("firmware"), r"\d")

    def test_timeout_ends_idle_telnet_and_web_sessions_and_the_restart_needs_yes(self):
        for bad in ("-1", "65536", "abc", ""):
            self.assertEqual(message(self.web.post("/webadmin.cgi", "timeout_time=" + bad)),
                             "Invalid timeout time ", bad)
        page = self.web.post("/webadmin.cgi", "timeout_time=5")
        self.assertEqual(field(page, "timeout_time"), "5")
        self.assertIn('name="timeout_en" checked', page)
        # A restart not confirmed: the page, and no restart.
        page = self.web.post("/reset.cgi", "confirm=no")
        self.assertIn("Restarting Device.....", page)
        # Both sessions now idle. Telnet is closed after 5 s of the board's
        # clock; after a second telnet session has idled out as well, the
        # web session (counted in whole seconds) has expired too.
        self.telnet_idle_close()
        self.telnet_idle_close()
        self.assertIn("login_nb_timeout.htm", self.web.get("/system.htm"))
        self.assertIsNone(self.exited())
        self.web.log_in()
        page = self.web.post("/webadmin.cgi", "timeout_time=0")
        self.assertNotIn('name="timeout_en" checked', page)
        self.web.post("/reset.cgi", "confirm=yes")
        self.assertEqual(self.board.proc.wait(timeout=120), RESET_STATUS)
        self.assertIn("Resetting...", self.console())


class Ssh(BoardTest):
    def ssh_banner(self):
        """The version line a new SSH connection gets ("" when closed at once)."""
        try:
            with socket.create_connection(("127.0.0.1", self.board.offset + 22), timeout=30) as s:
                return s.recv(256).decode("latin-1")
        except OSError:
            return ""

    def host_key(self):
        out = subprocess.run(["ssh-keyscan", "-T", "20", "-p", str(self.board.offset + 22), "-t", "ed25519",
                              "127.0.0.1"], capture_output=True, text=True, timeout=60).stdout
        return out.strip() if "ssh-ed25519" in out else ""

    def test_ssh_off_shuts_new_clients_out_and_changekey_respects_a_session(self):
        if subprocess.run(["sh", "-c", "command -v sshpass && command -v ssh-keyscan"],
                          stdout=subprocess.DEVNULL).returncode != 0:
            self.skipTest("openssh-client or sshpass is not installed")
        self.assertIn('name="ssh" value="1" checked', self.web.get("/ssh.htm"))
        key = until(self.host_key, "the host key")
        # No session: the key changes (a closing scan may still be held).
        until(lambda: message(self.web.post("/changekey.cgi", "")) is None, "the key change")
        key2 = until(self.host_key, "the new host key")
        self.assertNotEqual(key, key2)
        known = os.path.join(self.board.dir, "known_hosts")
        s = subprocess.Popen(["sshpass", "-p", PASSWORD, "ssh", "-tt", "-p", str(self.board.offset + 22),
                              "-o", "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=" + known,
                              "admin@127.0.0.1"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT)
        self.addCleanup(lambda: (s.kill(), s.wait(), s.stdout.close(), s.stdin.close()))
        got = b""
        while b"COMMAND> " not in got:
            ready, _, _ = select.select([s.stdout], [], [], 60)
            self.assertTrue(ready, got)
            chunk = os.read(s.stdout.fileno(), 4096)
            self.assertTrue(chunk, got)
            got += chunk
        page = self.web.post("/changekey.cgi", "")
        self.assertEqual(message(page), "There's a connection(s) held, can not change the key!")
        self.assertIn("<h2>Change Key</h2>", page)
        # Off: the open session goes on, a new client is closed at once.
        page = self.web.post("/ssh.cgi", "ssh=0")
        self.assertIn('name="ssh" value="1" >', page)
        until(lambda: self.ssh_banner() == "", "new SSH clients shut out")
        s.stdin.write(b"logout\r")
        s.stdin.flush()
        s.wait(timeout=60)
        # The open session still took the line (how the client words the
        # end of the connection depends on which side closes first).
        self.assertIn(b"COMMAND> logout", got + s.stdout.read())
        # An unchecked box is not posted at all: off as well; then on again.
        self.web.post("/ssh.cgi", "ssh=1")
        until(lambda: self.ssh_banner().startswith("SSH-2.0"), "SSH on again")
        self.assertEqual(self.host_key(), key2)
        self.web.request("/ssh.cgi", "")
        until(lambda: self.ssh_banner() == "", "SSH off by the empty form")
        self.assertEqual(message(self.web.post("/ssh.cgi", "ssh=2")), "Invalid SSH setting!")
        self.board.restart()
        self.web.log_in()
        self.assertIn('name="ssh" value="1" >', self.web.get("/ssh.htm"))


class Https(BoardTest):
    def test_https_on_restarts_into_tls_and_on_again_does_not_restart(self):
        self.assertIn('name="ssl" value="1" >', self.web.get("/ssl.htm"))
        # Off while off changes nothing; on restarts.
        self.assertIn('name="ssl" value="1" >', self.web.post("/ssl.cgi", "ssl=0"))
        self.assertIn('name="ssl" value="1" checked', self.web.post("/ssl.cgi", "ssl=1"))
        self.assertEqual(self.board.proc.wait(timeout=120), RESET_STATUS)
        self.assertIn("Resetting...", self.console())
        # Boot again on the saved mode: TLS on 443, the plain port redirects.
        self.board.proc = subprocess.Popen(self.board.args, stdin=subprocess.PIPE, stdout=self.board.log,
                                           stderr=subprocess.STDOUT)
        tls = "https://127.0.0.1:%d" % (self.board.offset + 443)
        curl = ["curl", "-sk", "--max-time", "30"]

        def tls_answers():
            return subprocess.run(curl + ["-o", "/dev/null", "-w", "%{http_code}", tls + "/login_win.htm"],
                                  capture_output=True, text=True).stdout == "200"
        until(tls_answers, "the HTTPS server", 120)
        plain = subprocess.run(curl + ["-i", self.board.base + "/"], capture_output=True, text=True).stdout
        self.assertRegex(plain, r"HTTP/1\.[01] 30[12]")
        self.assertRegex(plain, r"(?i)location: https://")
        self.assertNotIn("200", plain.splitlines()[0])
        hello = subprocess.run(["openssl", "s_client", "-connect", "127.0.0.1:%d" % (self.board.offset + 443)],
                               input="", capture_output=True, text=True, timeout=60).stdout
        self.assertIn("BEGIN CERTIFICATE", hello)
        # On while on: the page, and the board keeps running.
        login = subprocess.run(curl + ["-i", "-d", "user=admin&pass=%s&vtime=1" % PASSWORD, tls + "/login.cgi"],
                               capture_output=True, text=True).stdout
        cookie = re.search(r"Switch=([0-9A-F]{24});", login).group(1)
        page = subprocess.run(curl + ["-b", "Switch=" + cookie, "-d", "ssl=1", tls + "/ssl.cgi"],
                              capture_output=True, text=True).stdout
        self.assertIn('name="ssl" value="1" checked', page)
        page = subprocess.run(curl + ["-b", "Switch=" + cookie, tls + "/ssl.htm"], capture_output=True,
                              text=True).stdout
        self.assertIn('name="ssl" value="1" checked', page)
        # A job would have restarted the board within 2 s of its clock: a
        # telnet session idle for 3 s outlives that.
        subprocess.run(curl + ["-b", "Switch=" + cookie, "-d", "timeout_time=3", tls + "/webadmin.cgi"],
                       capture_output=True)
        self.telnet_idle_close()
        self.assertIsNone(self.exited())


class PingAndAccessList(BoardTest):
    def test_ping_the_loopback_and_forms_that_ping_nothing(self):
        self.assertNotIn('id="result"', self.web.get("/ping.htm"))
        page = self.web.post("/ping.cgi", "ip1=127&ip2=0&ip3=0&ip4=1")
        self.assertIn('<td id="host">127.0.0.1</td>', page)
        self.assertIn('<td id="alive">alive !</td>', page)
        self.assertIn('<td id="sent">4</td>', page)
        self.assertIn('<td id="received">4</td>', page)
        self.assertIn('<td id="lost">0</td>', page)
        # 0.0.0.0, three or five fields: nothing pinged, the last result shown.
        for form in ("ip1=0&ip2=0&ip3=0&ip4=0", "ip1=10&ip2=0&ip3=0", "ip1=10&ip2=0&ip3=0&ip4=1&ip5=2"):
            page = self.web.post("/ping.cgi", form)
            self.assertIn('<td id="host">127.0.0.1</td>', page, form)
        # Each field gives its low 8 bits: 383.256.256.257 is 127.0.0.1.
        page = self.web.post("/ping.cgi", "ip1=383&ip2=256&ip3=256&ip4=257")
        self.assertIn('<td id="host">127.0.0.1</td>', page)
        self.assertIn('<td id="sent">4</td>', page)

    def test_access_list_edits_and_enforcement_at_login(self):
        table = [
            # form, error message or None, entries shown afterwards
            (empty_access_list(1), "At least input one Management IP Address!", ["", "", ""]),
            ("mode=1", "IP address error!", ["", "", ""]),
            (access_form(1, "10.0.0.5", "", "", "", "", "", "10.0.0.5"), "Pleonastic IP exist in the list!",
             ["", "", ""]),
            (access_form(1, "1234567890123456"), "IP address error!", ["", "", ""]),
            (access_form(1, "", "10.0.0.5", "", "127.0.0.1"), None, ["10.0.0.5", "127.0.0.1", ""]),
            ("mode=0", None, ["10.0.0.5", "127.0.0.1", ""]),
            # Only addresses as the console takes them: anything else is
            # refused, and the list stays as it was.
            (access_form(1, "127.0.0.1", "", "not-an-ip"), "IP address error!", ["10.0.0.5", "127.0.0.1", ""]),
            (access_form(1, "123456789012345"), "IP address error!", ["10.0.0.5", "127.0.0.1", ""]),
            (access_form(1, "127.0.0.01"), "IP address error!", ["10.0.0.5", "127.0.0.1", ""]),
            (access_form(1, "10.0.0.256"), "IP address error!", ["10.0.0.5", "127.0.0.1", ""]),
            (access_form(1, "10.0.0.5+"), "IP address error!", ["10.0.0.5", "127.0.0.1", ""]),
            (access_form(1, "127.0.0.1", "", "10.0.0.6"), None, ["127.0.0.1", "10.0.0.6", ""]),
        ]
        for form, error, entries in table:
            page = self.web.post("/ipaccesslist.cgi", form)
            self.assertEqual(message(page), error, form)
            page = self.web.get("/ipaccesslist.htm")
            self.assertEqual([field(page, "ip%d" % i) for i in (1, 2, 3)], entries, form)
        self.assertIn('value="1" selected>Enabled', self.web.get("/ipaccesslist.htm"))
        # The console writes the list back as commands, all taken.
        self.assertEqual(access_list_config(self.board), ["mgmt-accesslist ipaddr 127.0.0.1",
                                                          "mgmt-accesslist ipaddr 10.0.0.6", "mgmt-accesslist enable"])
        # Enabled with 127.0.0.1: logins from here go on. With only another
        # address, a login from here is refused.
        self.web.cookie = self.web.login()
        self.assertIsNotNone(self.web.cookie)
        self.web.post("/ipaccesslist.cgi", access_form(1, "10.0.0.5"))
        _, _, page = self.web.request("/login.cgi", "user=admin&pass=%s&vtime=1" % PASSWORD, cookie=False)
        self.assertEqual(message(page), "IP ERROR!Please check!")
        self.assertIsNone(self.web.login())
        # The list and the flag are saved.
        self.board.restart()
        self.assertIsNone(self.web.login())


class StoredAccessList:
    """A board whose saved access list, left by earlier firmware, holds
    entries that are no address: they are dropped as the settings come into
    force, so that the list shuts no one out and the console can write it
    back. SAVED is the list as saved (enabled); KEPT the addresses in force,
    none meaning the list is off."""

    def test_entries_that_are_no_address_are_dropped_at_the_start(self):
        # The setup logged in over the web from 127.0.0.1.
        page = self.web.get("/ipaccesslist.htm")
        self.assertEqual([field(page, "ip%d" % i) for i in (1, 2, 3)], (self.KEPT + ["", "", ""])[:3])
        self.assertIn('value="%d" selected>' % (1 if self.KEPT else 0), page)
        self.assertEqual(access_list_config(self.board), ["mgmt-accesslist ipaddr " + a for a in self.KEPT] +
                         (["mgmt-accesslist enable"] if self.KEPT else []))
        self.assertIn("saved entry 1 is no IP address and is dropped", self.console())


class StoredAccessListWithNoAddress(StoredAccessList, BoardTest):
    SEED = BoardTest.SEED + ["ipaccess=not-an-ip"]
    KEPT = []


class StoredAccessListWithOneAddress(StoredAccessList, BoardTest):
    SEED = BoardTest.SEED + ["ipaccess=not-an-ip,127.0.0.1,01.2.3.4"]
    KEPT = ["127.0.0.1"]


class IpSettingsChecks(BoardTest):
    def test_static_fields_are_checked_before_anything_changes(self):
        table = [
            (setip_form(ip="10.0.0.5", gateway="10.0.1.1"), "IP and gateway addresses are in different domain!"),
            (setip_form(ip="010.0.0.5"), "Invalid IP, network submask or gateway address!"),
            (setip_form(ifname="eth2"), "Invalid IP, network submask or gateway address!"),
            (setip_form(netmask="255.255.255"), "Invalid IP, network submask or gateway address!"),
            ("dhcp=0&original_dhcp=0&vlanid=1&ip=10.0.0.5", "Invalid IP, network submask or gateway address!"),
            (setip_form(dhcp="x"), "Invalid IP, network submask or gateway address!"),
        ]
        for form, error in table:
            page = self.web.post("/setip.cgi", form)
            self.assertEqual(message(page), error, form)
        # DHCP as it was: nothing done, the settings page again.
        page = self.web.post("/setip.cgi", setip_form(dhcp=1, original_dhcp=1))
        self.assertIn("<h2>Network Settings</h2>", page)
        # The address in force again: the settings page, and the job runs.
        page = self.web.post("/setip.cgi", setip_form())
        self.assertIn("<h2>Network Settings</h2>", page)
        self.assertIn('name="ip" maxlength="15" value="192.168.1.254"', page)
        page = self.web.get("/setip.htm")
        self.assertIn('<option value="0" selected>Static</option>', page)
        self.assertIn('<option value="1" selected>1</option>', page)
        # The management VLAN: a VLAN not there is ignored; an existing one
        # is taken, and saved.
        self.web.post("/setip.cgi", setip_form(vlanid=10))
        self.assertIn('<option value="1" selected>1</option>', self.web.get("/setip.htm"))
        self.assertIn("Create VLAN", self.web.post("/createvlan.cgi", "newid=10"))
        page = self.web.post("/setip.cgi", setip_form(vlanid=10))
        self.assertIn('<option value="10" selected>10</option>', page)
        self.assertRegex(page, r'<option value="1"\s+>1</option>')
        self.board.restart()
        self.web.log_in()
        self.assertIn('<option value="10" selected>10</option>', self.web.get("/setip.htm"))


def main():
    _, argv = web_browser.board_args()
    web_browser.own_network_namespace("SYSTEM_PAGES_NETNS")
    web_browser.run_tests(argv)


if __name__ == "__main__":
    main()
