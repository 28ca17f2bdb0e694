#!/usr/bin/env python3
"""The IP settings, ping and access-list pages of switchfw in lab mode:
hosts in network namespaces wired to front ports 1 and 2 reach the
management address through the switch, log in with curl and post the
forms. A new static address, DHCP from dnsmasq and the fall-back without a
server; the switch's ping of a host and of a silent address; the access
list enforced at the login of a second client, with the
authenticationFailure trap at snmptrapd on that client.

Run by CTest with --switchfw and --seed; exit status 77 means skipped
(no root, no namespaces, no /dev/net/tun, or curl missing).
"""
import html
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_browser  # noqa: E402  (the shared waits of the web tests)

SKIP = 77
PASSWORD = "sesame"
ARGS = None
SWITCH = "192.168.1.254"


def until(condition, what, timeout=90):
    """The harness's wait, longer: lab steps wait on DHCP and on restarts."""
    return web_browser.until(condition, what, timeout)


def sh(cmd):
    return subprocess.run(cmd, shell=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode


def message(page):
    m = re.search(r'<p class="message">(.*?)</p>', page, re.S)
    return html.unescape(m.group(1)) if m else None


def setip_form(dhcp=0, original_dhcp=0, ip=SWITCH, netmask="255.255.255.0", gateway="0.0.0.0",
               original_ip=SWITCH):
    return ("dhcp=%d&original_dhcp=%d&vlanid=1&ip=%s&netmask=%s&gateway=%s&ifname=eth1&original_ip=%s"
            % (dhcp, original_dhcp, ip, netmask, gateway, original_ip))


class Host:
    """A namespace with eth0 wired to a front port; curl runs in it."""

    def __init__(self, tag, name, port, addr):
        self.ns = tag + name
        self.link = "%sp%d" % (tag, port)
        self.port = port
        self.addr = addr
        self.cookie = None
        sh("ip netns del %s" % self.ns)
        if sh("ip netns add %s" % self.ns) or sh("ip link add %s type veth peer name eth0 netns %s" % (self.link, self.ns)):
            self.remove()
            raise RuntimeError("cannot make host " + self.ns)
        sh("sysctl -q -w net.ipv6.conf.%s.disable_ipv6=1" % self.link)
        sh("ip link set %s up" % self.link)
        self.run("sysctl -q -w net.ipv6.conf.all.disable_ipv6=1")
        self.run("ip link set lo up")
        self.run("ip link set eth0 address 02:00:00:52:0b:%02x" % port)
        self.run("ip addr add %s/24 dev eth0" % addr)
        self.run("ip link set eth0 up")

    def cmd(self, command):
        return "ip netns exec %s %s" % (self.ns, command)

    def run(self, command):
        return sh(self.cmd(command))

    def curl(self, url, form=None, head=False, cookie=True, max_time=60, upload=None):
        args = ["ip", "netns", "exec", self.ns, "curl", "-s", "--max-time", str(max_time)]
        if head:
            args.append("-i")
        if cookie and self.cookie:
            args += ["-b", "Switch=" + self.cookie]
        if form is not None:
            args += ["--data-raw", form]
        if upload is not None:
            args += ["-F", upload]
        return subprocess.run(args + [url], capture_output=True, text=True, errors="replace").stdout

    def answers(self, address):
        return "<title>" in self.curl("http://%s/login_win.htm" % address, cookie=False)

    def login(self, address=SWITCH):
        page = self.curl("http://%s/login.cgi" % address, "user=admin&pass=%s&vtime=1" % PASSWORD, head=True,
                         cookie=False)
        m = re.search(r"Switch=([0-9A-F]{24});", page)
        self.cookie = m.group(1) if m else None
        return page

    def remove(self):
        sh("ip netns del %s" % self.ns)
        sh("ip link del %s" % self.link)


class Lab(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="syslab")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.tag = "s5%d" % (os.getpid() % 10000)
        self.hosts = []
        self.addCleanup(self.remove_hosts)
        self.a = self.add_host("a", 1, "192.168.1.10")
        self.b = self.add_host("b", 2, "192.168.1.11")
        state = os.path.join(self.dir, "state")
        subprocess.run([ARGS.seed, state, "password=" + PASSWORD], check=True, stdout=subprocess.DEVNULL)
        self.log = open(os.path.join(self.dir, "console.txt"), "wb")
        self.addCleanup(self.log.close)
        # The board removes the namespace it made when it stops, not when it
        # is killed: the test removes it too, after the board (cleanups run
        # last first).
        self.addCleanup(sh, "ip netns del %ssw" % self.tag)
        self.args = [ARGS.switchfw, "--state", state, "--exit-on-reset", "--time-scale", "4",
                     "--netns", self.tag + "sw", "--port", "1=" + self.a.link, "--port", "2=" + self.b.link]
        self.proc = subprocess.Popen(self.args, stdin=subprocess.PIPE, stdout=self.log, stderr=subprocess.STDOUT)
        self.addCleanup(self.stop_board)
        until(lambda: self.a.answers(SWITCH), "the switch's web server through port 1")
        until(lambda: self.a.login() and self.a.cookie, "the first login")

    def add_host(self, name, port, addr):
        h = Host(self.tag, name, port, addr)
        self.hosts.append(h)
        return h

    def remove_hosts(self):
        for h in self.hosts:
            h.remove()

    def stop_board(self):
        if os.environ.get("SYSTEM_LAB_KEEP"):
            shutil.copy(os.path.join(self.dir, "console.txt"), os.environ["SYSTEM_LAB_KEEP"])
        self.proc.kill()
        self.proc.wait()
        self.proc.stdin.close()

    def daemon(self, host, command):
        p = subprocess.Popen(host.cmd(command).split(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (p.kill(), p.wait()))
        return p

    def console(self):
        with open(os.path.join(self.dir, "console.txt"), "rb") as f:
            return f.read().decode("latin-1")

    def test_a_new_static_address_answers_and_the_old_one_no_more(self):
        base = "http://%s" % SWITCH
        page = self.a.curl(base + "/setip.cgi", setip_form(ip="192.168.1.200", gateway="192.168.2.1"))
        self.assertEqual(message(page), "IP and gateway addresses are in different domain!")
        self.assertTrue(self.a.answers(SWITCH))
        # The answer comes over the old address, with the link to the new one.
        page = self.a.curl(base + "/setip.cgi", setip_form(ip="192.168.1.200", gateway="192.168.1.1"))
        self.assertIn('<a href="http://192.168.1.200/"', page)
        until(lambda: self.a.answers("192.168.1.200"), "the new address")
        self.assertFalse(self.a.answers(SWITCH))
        self.a.login("192.168.1.200")
        page = self.a.curl("http://192.168.1.200/setip.htm")
        self.assertIn('name="gateway" maxlength="15" value="192.168.1.1"', page)
        # Saved: a restart comes back on the new address.
        self.stop_board()
        self.proc = subprocess.Popen(self.args, stdin=subprocess.PIPE, stdout=self.log, stderr=subprocess.STDOUT)
        until(lambda: self.a.answers("192.168.1.200"), "the new address after a restart")

    def test_a_restore_answers_before_it_moves_the_address_and_a_refused_one_moves_nothing(self):
        base = "http://%s" % SWITCH
        texts = {"refused.cfg": "!\nnetwork parms 192.168.1.201 255.255.255.0 192.168.1.1\nno such command\n!\n",
                 "moves.cfg": "!\nnetwork parms 192.168.1.201 255.255.255.0 192.168.1.1\n!\n"}
        for name, text in texts.items():
            with open(os.path.join(self.dir, name), "w") as f:
                f.write(text)
        def restore(name):
            """Posts the text, then its page until the restore has ended."""
            page = self.a.curl(base + "/restore.cgi", upload="config=@" + os.path.join(self.dir, name))
            self.assertIn("Restoring Configuration", page)
            state = {}

            def ended():
                state["page"] = self.a.curl(base + "/restore.htm")
                return '<td id="status">In progress</td>' not in state["page"]
            until(ended, "the end of the restore of " + name)
            return state["page"]
        page = restore("refused.cfg")
        self.assertIn('<td id="status">Fail</td>', page)
        self.assertIn("Restore refused at line 3", page)
        self.assertTrue(self.a.answers(SWITCH))
        self.assertFalse(self.a.answers("192.168.1.201"))
        # The outcome comes over the old address; the new one follows.
        page = restore("moves.cfg")
        self.assertIn('<td id="status">Finished</td>', page)
        until(lambda: self.a.answers("192.168.1.201"), "the restored address")
        self.assertFalse(self.a.answers(SWITCH))

    def test_dhcp_without_a_server_falls_back_to_the_static_address(self):
        # The answer reaches the client only after the exchange, which takes
        # the address away meanwhile: on a loaded machine it can come as late
        # as TCP's backed-off retransmission after the fall-back address.
        page = self.a.curl("http://%s/setip.cgi" % SWITCH, setip_form(dhcp=1, original_dhcp=0), max_time=400)
        self.assertIn("<h2>DHCP enable</h2>", page)
        self.assertIn('<a href="http://192.168.1.254/"', page)
        until(lambda: "BOOTP/DHCP failed!" in self.console(), "the failed exchange")
        until(lambda: self.a.answers(SWITCH), "the fall-back address")
        self.a.login()
        page = self.a.curl("http://%s/setip.htm" % SWITCH)
        self.assertIn('<option value="1" selected>DHCP</option>', page)
        self.assertIn('name="ip" maxlength="15" value="192.168.1.254"', page)

    def test_dhcp_from_dnsmasq_applies_the_lease(self):
        if shutil.which("dnsmasq") is None:
            self.skipTest("dnsmasq is not installed")
        pid = os.path.join(self.dir, "dnsmasq.pid")
        self.daemon(self.a, "dnsmasq -k --user=root --interface=eth0 --bind-interfaces --port=0 --no-resolv "
                    "--no-hosts --pid-file=%s --dhcp-leasefile=%s/leases "
                    "--dhcp-range=192.168.1.150,192.168.1.150,255.255.255.0,1h --dhcp-option=3,192.168.1.10"
                    % (pid, self.dir))
        # The answer page waits for the lease, and by then the address it
        # was asked on is gone: its link is on the console's address only.
        post = subprocess.Popen(self.a.cmd("curl -s --max-time 60 -b Switch=%s --data-raw %s http://%s/setip.cgi"
                                           % (self.a.cookie, setip_form(dhcp=1, original_dhcp=0).replace("&", "\\&"),
                                              SWITCH)), shell=True, stdout=subprocess.DEVNULL)
        self.addCleanup(lambda: (post.kill(), post.wait()))
        until(lambda: self.a.answers("192.168.1.150"), "the leased address")
        self.a.login("192.168.1.150")
        page = self.a.curl("http://192.168.1.150/setip.htm")
        self.assertIn('<option value="1" selected>DHCP</option>', page)
        self.assertIn('name="gateway" maxlength="15" value="192.168.1.10"', page)
        self.assertIn('name="original_dhcp" value="1"', page)
        self.assertFalse(self.a.answers(SWITCH))

    def test_ping_a_host_and_a_silent_address(self):
        page = self.a.curl("http://%s/ping.cgi" % SWITCH, "ip1=192&ip2=168&ip3=1&ip4=11")
        self.assertIn('<td id="alive">alive !</td>', page)
        for what, count in (("sent", 4), ("received", 4), ("lost", 0)):
            self.assertIn('<td id="%s">%d</td>' % (what, count), page)
        page = self.a.curl("http://%s/ping.cgi" % SWITCH, "ip1=192&ip2=168&ip3=1&ip4=99")
        self.assertIn('<td id="host">192.168.1.99</td>', page)
        self.assertIn('<td id="alive">not alive !</td>', page)
        for what, count in (("sent", 4), ("received", 0), ("lost", 4)):
            self.assertIn('<td id="%s">%d</td>' % (what, count), page)

    def telnet(self, host, lines):
        """Runs command lines over telnet from a host, each after a prompt."""
        script = "import socket,sys\n" \
                 "s=socket.create_connection(('%s',23),timeout=60)\n" \
                 "got=b''\n" \
                 "def wait(w):\n" \
                 "    global got\n" \
                 "    while w not in got:\n" \
                 "        c=s.recv(4096)\n" \
                 "        if not c: sys.exit(1)\n" \
                 "        got+=c\n" \
                 "    got=b''\n" \
                 "wait(b'Login: '); s.sendall(b'admin\\r\\n'); wait(b'Password: ')\n" \
                 "s.sendall(b'%s\\r\\n'); wait(b'COMMAND> ')\n" \
                 "s.sendall(b'enable\\r\\n'); wait(b'Username: ')\n" \
                 "s.sendall(b'admin\\r\\n'); wait(b'Password: ')\n" \
                 "s.sendall(b'%s\\r\\n'); wait(b'Switch# ')\n" % (SWITCH, PASSWORD, PASSWORD)
        for line in lines:
            script += "s.sendall(b'%s\\r\\n'); wait(b'# ')\n" % line
        return subprocess.run(host.cmd(sys.executable + " -c").split() + [script], timeout=120).returncode

    def test_access_list_refuses_the_second_client_with_a_trap(self):
        have_trapd = shutil.which("snmptrapd") is not None
        if have_trapd:
            conf = os.path.join(self.dir, "snmptrapd.conf")
            with open(conf, "w") as f:
                f.write("authCommunity log trapc\ndisableAuthorization yes\n")
            trap_log = os.path.join(self.dir, "traps.txt")
            self.daemon(self.b, "snmptrapd -f -Lf %s -C -c %s -On udp:192.168.1.11:162" % (trap_log, conf))
            # It names its version once it listens: the trap cannot come before.
            until(lambda: os.path.exists(trap_log) and "NET-SNMP version" in open(trap_log).read(),
                  "snmptrapd listening")
            self.assertEqual(self.telnet(self.a, ["configuration", "snmp functionality enable",
                                                  "snmp notify enable",
                                                  "snmp trapstation add 192.168.1.11 community trapc type none "
                                                  "trap-version 2"]), 0)
        # Enabling with no address is refused before anything changes.
        page = self.a.curl("http://%s/ipaccesslist.cgi" % SWITCH, "mode=1&" + "&".join("ip%d=" % i for i in range(1, 9)))
        self.assertEqual(message(page), "At least input one Management IP Address!")
        self.b.login()
        self.assertIsNotNone(self.b.cookie)
        # Enabled with the first client's address (its session taken again:
        # the second client's login may have ended it).
        self.a.login()
        form = "mode=1&ip1=192.168.1.10&" + "&".join("ip%d=" % i for i in range(2, 9))
        page = self.a.curl("http://%s/ipaccesslist.cgi" % SWITCH, form)
        self.assertIn('value="1" selected>Enabled', page)
        self.assertIn('name="ip1" maxlength="15" value="192.168.1.10"', page)
        page = self.b.login()
        self.assertIsNone(self.b.cookie)
        self.assertIn("IP ERROR!Please check!", page)
        self.a.login()
        self.assertIsNotNone(self.a.cookie)
        if have_trapd:
            def trapped():
                with open(trap_log, errors="replace") as f:
                    return ".1.3.6.1.6.3.1.1.5.5" in f.read()
            until(lambda: os.path.exists(trap_log) and trapped(), "authenticationFailure at snmptrapd")
        else:
            self.skipTest("snmptrapd is not installed (the refusal was checked)")


def main():
    global ARGS
    ARGS, argv = web_browser.board_args()
    if os.geteuid() != 0 or not os.access("/dev/net/tun", os.R_OK | os.W_OK) or shutil.which("curl") is None:
        print("skipped: needs root, /dev/net/tun and curl")
        sys.exit(SKIP)
    # The switch ends of the cables in a namespace of this file's own.
    web_browser.own_network_namespace("SYSTEM_LAB_NETNS")
    web_browser.run_tests(argv)


if __name__ == "__main__":
    main()
