#!/usr/bin/env python3
"""The QoS, bandwidth and storm-control pages of a booted switchfw, over
HTTP as their forms post them: what reaches the switch chip (its register
dump), what the pages show and what the log records (events.csv). With
root, hosts in network namespaces on ports 3 and 4 show an ingress limit
bounding iperf3's traffic and a DSCP 46 frame counted in the queue the
DSCP map names.

Run by CTest with --switchfw and --seed; exit status 77 means skipped.
"""
import csv
import html
import io
import json
import os
import re
import shutil
import signal
import tempfile
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_browser  # noqa: E402  (the board of the browser tests)
from web_browser import until  # noqa: E402

PASSWORD = "sesame"
LOG_RATE, LOG_QOS = 55, 56
# PORT_ERC_CON of the CPU port (chip port 24): the CPU-port rate protection
# moves it on its own with the management traffic, so the rate and storm
# registers are compared without it.
CPU_PORT_ERC = "42:b0"


def rate_regs(regs):
    """The rate-control page's registers (page 0x42) but the CPU port's egress limit."""
    return {k: v for k, v in regs.items() if k.startswith("42:") and k != CPU_PORT_ERC}


def sh(cmd):
    return subprocess.run(cmd, shell=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode


class Client:
    """HTTP/1.0 requests as the forms send them, with the session cookie."""

    def __init__(self, board):
        self.port = board.offset + 80
        self.cookie = None

    def request(self, path, form=None, cookie=True, again=True):
        status, heads, body = web_browser.http_request(self.port, path, form, self.cookie if cookie else None)
        # Now and then a session ends early under load (seen once in a few
        # dozen boots, cause not found); the redirected request ran no
        # handler, so it is sent again with a new session. These tests are
        # about the QoS pages, the session tests are the server's.
        if again and cookie and self.cookie and "login_nb_timeout.htm" in body and "<title>Redirect</title>" in body:
            sys.stderr.write("session ended early: logging in again\n")
            self.cookie = until(self.login, "a new login")
            return self.request(path, form, cookie, False)
        return status, heads, body

    def get(self, path):
        return self.request(path)[2]

    def post(self, path, form):
        return self.request(path, form)[2]

    def login(self):
        _, heads, _ = self.request("/login.cgi", "user=admin&pass=%s&vtime=1" % PASSWORD, cookie=False)
        for name, value in heads:
            m = re.match(r"Switch=([0-9A-F]{24});", value) if name.lower() == "set-cookie" else None
            if m:
                return m.group(1)
        return None


class PagesTest(unittest.TestCase):
    """One board per test, its chip dump and its memory log at every level."""
    BOARD_ARGS = []

    def setUp(self):
        self.dump_dir = tempfile.mkdtemp(prefix="qosdump")
        self.addCleanup(shutil.rmtree, self.dump_dir, True)
        self.dump_file = os.path.join(self.dump_dir, "chip.txt")
        self.board = web_browser.Board(["password=" + PASSWORD], 1,
                                       ["--chip-dump", self.dump_file] + self.BOARD_ARGS)
        self.addCleanup(self.board.stop)
        self.web = Client(self.board)
        # The web server answers before the saved settings are loaded, and
        # loading the password ends every session: log in once the boot is
        # over (the console's login prompt).
        console = os.path.join(self.board.dir, "console.txt")
        until(lambda: b"Username:" in open(console, "rb").read(), "the end of the boot")
        self.web.cookie = until(self.web.login, "the first login")
        self.web.get("/logger_set.cgi?p0=15&p1=1&p2=0")

    def dump(self):
        """The chip's registers now: {"pp:oo": value}."""
        if os.path.exists(self.dump_file):
            os.remove(self.dump_file)
        os.kill(self.board.proc.pid, signal.SIGUSR1)
        until(lambda: os.path.exists(self.dump_file), "the chip dump")
        regs = {}
        with open(self.dump_file) as f:
            for line in f:
                key, _, value = line.partition(" = ")
                regs[key.strip()] = int(value, 16)
        return regs

    def log(self, module):
        """The messages of one log module in the memory ring, oldest first."""
        _, _, body = self.web.request("/events.csv", "cat=%d&mask=0xffffffff&target=0" % module)
        rows = list(csv.reader(io.StringIO(body)))[1:]
        return [r[4].strip() for r in reversed(rows) if len(r) == 5]

    def assert_refused(self, page, title, message):
        self.assertIn("<title>Error</title>", page)
        self.assertIn(title, page)
        self.assertIn(html.escape(message).replace("&#x27;", "&#39;"), page)


class QosPages(PagesTest):
    def test_cos_map_three_and_refused_lists(self):
        page = self.web.post("/cos.cgi", "queue=3")
        self.assertIn("var queues = [3,0,0,0,0,0,0,0];", page)
        self.assertEqual(self.dump()["30:15"], 0x0003)  # QOS_TCI_TH: 2 bits per priority
        self.assertIn("QoS Map Set : " + " ".join("priority = %d map to queue %d," % (p, 3 if p == 0 else 0)
                                                  for p in range(8)), self.log(LOG_QOS))
        # Nine pieces, or more text than the list's storage: refused, nothing changes.
        for text in ["1,1,1,1,1,1,1,1,1", "1" + " " * 300]:
            self.assert_refused(self.web.post("/cos.cgi", "queue=" + text), "Apply queue change for 802.1p",
                                "index >= MAX_PRIORITY_NUM")
            self.assertIn("var queues = [3,0,0,0,0,0,0,0];", self.web.get("/cos.htm"))
            self.assertEqual(self.dump()["30:15"], 0x0003)
        # Blanks are skipped, empty pieces do not count, missing ones are 0.
        self.web.post("/cos.cgi", "queue=0, 1,,2, 3")
        self.assertEqual(self.dump()["30:15"], 0 | 1 << 2 | 2 << 4 | 3 << 6)
        # A queue the switch lacks: the page's error and the warning.
        self.assert_refused(self.web.post("/cos.cgi", "queue=4"), "QoS Map Set", "Can't set cos queue map!")
        self.assertIn("QoS Map Set : Can't set cos queue map!", self.log(LOG_QOS))

    def test_queue_weights_reach_the_chip_and_strict_priority_keeps_them(self):
        quotas = ["0a:64", "0a:72", "0a:80", "0a:8e"]  # FCON_Q0..Q3_TXDSC_CTRL_3
        page = self.web.post("/queue.cgi", "sch=3&w0=2&w1=4&w2=6&w3=8")
        self.assertIn("var weights = [2,4,6,8];", page)
        self.assertRegex(page, r'value="3" selected>Weighted Round Robin')
        self.assertEqual([self.dump()[q] & 0x3F for q in quotas], [2, 4, 6, 8])
        # Names that number no queue are ignored; only w1 counts here.
        self.web.post("/queue.cgi", "sch=3&w9=5&w1=9&wx=7&w-1=3")
        self.assertEqual([self.dump()[q] & 0x3F for q in quotas], [2, 9, 6, 8])
        page = self.web.post("/queue.cgi", "sch=1&w0=12")
        self.assertIn("var weights = [1,1,1,1];", page)
        self.assertRegex(page, r'value="1" selected>Strict Priority')
        self.assertEqual([self.dump()[q] & 0x3F for q in quotas], [2, 9, 6, 8])
        log = self.log(LOG_QOS)
        self.assertIn("QoS Map Set : queue mode = Weight Round-Robin", log)
        self.assertEqual(log[-1], "QoS Map Set : queue mode = Strict Priority")
        # A weight the switch refuses: the page's error, the chip unchanged.
        self.assert_refused(self.web.post("/queue.cgi", "sch=3&w0=99"), "QoS Map Set", "Can't set scheduling mode!")
        self.assertEqual(self.dump()["0a:64"] & 0x3F, 2)

    def test_one_queue_set_through_the_bridge_mib(self):
        if not shutil.which("snmpset"):
            self.skipTest("snmp tools missing")
        # Four queues first, as the positive control of the page's labels.
        page = self.web.get("/queue.htm")
        self.assertIn("var queue_count = 4;", page)
        self.assertIn("(Low)", page)
        self.assertIn("(High)", page)
        # A v2c group that may write, a user and a community, made on the
        # SNMP pages; only the bridge MIB sets the queue count.
        self.web.post("/snmp_group_new.cgi", "snmp_group_name=qg&snmp_ver=1&read_state=en&write_state=en")
        self.web.post("/snmp_user_new.cgi", "snmp_user_name=qu&snmp_group_name=0&snmp_ver=1")
        self.web.post("/snmp_community_new.cgi",
                      "snmp_community_name=qoscomm&snmp_community_ip=127.0.0.1&snmp_group_name=0")
        agent = "udp:127.0.0.1:%d" % (self.board.offset + 161)
        # dot1dPortNumTrafficClasses of port 1
        classes = "1.3.6.1.2.1.17.6.1.2.1.1.2.1"
        snmpset = ["snmpset", "-On", "-m", "", "-v2c", "-t", "2", "-r", "1", "-c", "qoscomm", agent, classes, "i", "1"]
        until(lambda: subprocess.run(snmpset, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     text=True).stdout.strip().endswith("INTEGER: 1"), "the queue count set to 1")
        # One queue: its weight and a 0, one row, no Low/High labels.
        page = self.web.get("/queue.htm")
        self.assertIn("var queue_count = 1;", page)
        self.assertRegex(page, r"var weights = \[\d+,0\];")
        self.assertIn('name="w0"', page)
        self.assertNotIn('name="w1"', page)
        self.assertNotIn("(Low)", page)
        self.assertNotIn("(High)", page)

    def test_advanced_sections_by_mode_and_the_dscp_and_precedence_lists(self):
        sections = lambda page: ("<h3>DSCP</h3>" in page, "<h3>IP Precedence</h3>" in page)  # noqa: E731
        self.assertEqual(sections(self.web.get("/qos_enhance_mode.cgi?enhance_mode=0")), (False, False))
        self.assertEqual(sections(self.web.get("/qos_enhance_mode.cgi?enhance_mode=2")), (False, True))
        page = self.web.get("/qos_enhance_mode.cgi?enhance_mode=1")
        self.assertEqual(sections(page), (True, False))
        self.assertIn('<option value="1" selected>DSCP</option>', page)
        log = self.log(LOG_QOS)
        self.assertEqual(log[-3:], ["QoS Enhancement Set : mode = ENHANCE_MODE_DISABLED",
                                    "QoS Enhancement Set : mode = ENHANCE_MODE_TOS_BASED_QOS",
                                    "QoS Enhancement Set : mode = ENHANCE_MODE_DSCP_BASED_QOS"])
        # 64 values: DSCP 46 to the high queue, every other to the low one.
        values = ["3" if d == 46 else "0" for d in range(64)]
        page = self.web.post("/qos_enhance_dscp.cgi", "priority=" + ", ".join(values))
        self.assertIn("dscp[46] = 3;", page)
        self.assertIn("dscp[45] = 0;", page)
        regs = self.dump()
        self.assertEqual((regs["30:30"], regs["30:38"]), (0, 3 << 28))  # QOS_DIFF_DSCP1, 2
        self.assertEqual(self.log(LOG_QOS)[-1], "QoS Enhancement Set : change DSCP based qos map")
        self.assert_refused(self.web.post("/qos_enhance_dscp.cgi", "priority=" + ", ".join(["3"] * 65)),
                            "Apply priority change for DSCP based QoS", "index >= MAX_QOS_DSCP_BASE_NUM")
        self.assertEqual(self.dump()["30:38"], 3 << 28)
        # The precedence list: nine refused, eight applied.
        self.web.get("/qos_enhance_mode.cgi?enhance_mode=2")
        self.assert_refused(self.web.post("/qos_enhance_tos.cgi", "priority=" + ", ".join(["3"] * 9)),
                            "Apply priority change for TOS based QoS", "index >= MAX_QOS_TOS_BASE_NUM")
        page = self.web.post("/qos_enhance_tos.cgi", "priority=0, 0, 0, 0, 0, 3, 0, 0")
        self.assertIn("tos[5] = 3;", page)
        self.assertIn("tos[4] = 0;", page)
        self.assertEqual(self.log(LOG_QOS)[-1], "QoS Enhancement Set : change TOS based qos map")

    def test_port_priority_list(self):
        self.assert_refused(self.web.post("/qos_enhance_port.cgi", "priority=" + ", ".join(["1"] * 27)),
                            "Apply priority change for port based QoS", "index >= webutil_show_error")
        page = self.web.post("/qos_enhance_port.cgi", "priority=1, 0, 1" + ", 0" * 22 + ", 1")
        boxes = dict(re.findall(r'name="ppmask(\d+)" (checked)?', page))
        self.assertEqual(sorted(int(p) for p, c in boxes.items() if c), [1, 3, 26])
        self.assertEqual(len(boxes), 26)
        self.assertEqual(self.log(LOG_QOS)[-1], "QoS Enhancement Set : change port based qos map")


class RatePages(PagesTest):
    def irc(self, regs):
        """PORT_IRC_CON of every chip port."""
        return {k: v for k, v in regs.items() if k.startswith("42:") and 0x10 <= int(k[3:], 16) < 0x7c}

    def test_ingress_limit_reaches_the_chip_and_current_values_log_nothing(self):
        before = self.irc(self.dump())
        page = self.web.post("/setrate.cgi", "port=3&ingress=1024&egress=0")
        self.assertIn('var ingress = "1024", egress = "0";', page)
        self.assertIn("<tr><td>03</td><td>1024 kbps</td><td>No Limit</td></tr>", page)
        after = self.irc(self.dump())
        changed = [k for k in after if after[k] != before[k]]
        self.assertEqual(len(changed), 1, changed)
        self.assertEqual(after[changed[0]] & 0xFF, 1024 // 64)  # REF_CNT0: 64 kbit/s steps
        self.assertEqual(after[changed[0]] & 0x400000, 0x400000)  # ING_RC_EN
        self.assertEqual(self.log(LOG_RATE), ["Set Port #3 ingress rate 1024Kbps."])
        # The current values again: nothing changes, nothing is logged.
        self.web.post("/setrate.cgi", "port=3&ingress=1024&egress=0")
        self.assertEqual(self.log(LOG_RATE), ["Set Port #3 ingress rate 1024Kbps."])
        self.assertEqual(self.irc(self.dump()), after)
        self.web.post("/setrate.cgi", "port=25&ingress=2048&egress=0")
        self.web.post("/setrate.cgi", "port=3&ingress=0&egress=0")
        self.assertEqual(self.log(LOG_RATE)[1:], ["Set Port #G1 ingress rate 2048Kbps.",
                                                  "Set Port #3 ingress rate no limit."])
        self.assert_refused(self.web.post("/setrate.cgi", "port=99&ingress=64&egress=0"), "Set Rate",
                            "Transfer user port number to logical port number failed")
        # The chosen port of the page and its selection.
        page = self.web.get("/setrate_show.cgi?port=25")
        self.assertIn("var port = 25;", page)
        self.assertIn('<option value="25" selected>G1</option>', page)

    def test_storm_single_port_none_and_ranges(self):
        storm = rate_regs
        base = storm(self.dump())
        page = self.web.post("/storm_per_port.cgi", "port=5&storm_type=2&storm_rate=1024&port1=5")
        self.assertIn("<tr><td>05</td><td>Broadcast only</td><td>1024 kbps</td></tr>", page)
        self.assertIn('var port = 5, limit = "1024", type = "2";', page)
        self.assertNotEqual(storm(self.dump()), base)
        # Type 1 ("None") writes limit 0 with flags 0, whatever rate is
        # posted: no kind is suppressed any more (MCAST_SUP0, MCAST_SUP1).
        page = self.web.post("/storm_per_port.cgi", "port=5&storm_type=1&storm_rate=1024&port1=5")
        self.assertIn("<tr><td>05</td><td>Disabled</td><td>--</td></tr>", page)
        none = storm(self.dump())
        self.assertEqual((none["42:c0"], none["42:c8"]), (base["42:c0"], base["42:c8"]))
        # A reversed range changes no port, marks the range and logs the system line.
        page = self.web.post("/storm_per_port.cgi", "port=10&storm_type=3&storm_rate=256&port1=4")
        self.assertRegex(page, r'name="range" disabled checked')
        self.assertEqual(storm(self.dump()), none)
        page = self.web.post("/storm_per_port.cgi", "port=4&storm_type=5&storm_rate=256&port1=6")
        rows = re.findall(r"<tr><td>0([3-7])</td><td>([^<]*)</td><td>([^<]*)</td></tr>", page)
        self.assertEqual(rows, [("3", "Disabled", "--")] + [(p, "Broadcast, multicast and unknown unicast", "256 kbps")
                                                            for p in "456"] + [("7", "Disabled", "--")])
        self.assertEqual(self.log(LOG_RATE), ["Set storm control, BC 1024Kbps for port 5",
                                              "Set storm control no limit for port 5",
                                              "Set storm control, BC+MC 256Kbps for system",
                                              "Set storm control, BC+MC+DLF 256Kbps for system"])


class Lab(PagesTest):
    """Hosts h3 and h4 in namespaces on ports 3 and 4."""
    TAG = "q%d" % (os.getpid() % 100000)
    HOSTS = {3: "10.57.0.3", 4: "10.57.0.4"}
    MACS = {3: "02:57:00:00:00:03", 4: "02:57:00:00:00:04"}

    def setUp(self):
        if os.geteuid() != 0 or sh("ip -V") != 0 or not shutil.which("iperf3"):
            self.skipTest("needs root, ip and iperf3")
        self.addCleanup(self.remove_hosts)
        self.BOARD_ARGS = []
        for port, addr in self.HOSTS.items():
            ns, link = self.ns(port), self.TAG + "p%d" % port
            if sh("ip netns add %s" % ns) != 0 or sh("ip link add %s type veth peer name eth0 netns %s" % (link, ns)):
                self.skipTest("cannot make namespaces and veth pairs")
            sh("sysctl -qw net.ipv6.conf.%s.disable_ipv6=1" % link)
            sh("ip link set %s up" % link)
            self.inns(port, "sysctl -qw net.ipv6.conf.all.disable_ipv6=1")
            self.inns(port, "ip link set lo up")
            self.inns(port, "ip link set eth0 address %s" % self.MACS[port])
            self.inns(port, "ip addr add %s/24 dev eth0" % addr)
            self.inns(port, "ip link set eth0 up")
            self.BOARD_ARGS = self.BOARD_ARGS + ["--port", "%d=%s" % (port, link)]
        # Static neighbours: no ARP frames beside the traffic under test.
        for port, other in ((3, 4), (4, 3)):
            self.inns(port, "ip neigh replace %s lladdr %s dev eth0 nud permanent" % (self.HOSTS[other],
                                                                                      self.MACS[other]))
        super().setUp()
        until(lambda: self.inns(3, "ping -c 1 -W 1 %s" % self.HOSTS[4]) == 0, "h3 reaching h4")

    def ns(self, port):
        return self.TAG + "h%d" % port

    def inns(self, port, cmd):
        return sh("ip netns exec %s %s" % (self.ns(port), cmd))

    def remove_hosts(self):
        for port in self.HOSTS:
            sh("ip netns del %s" % self.ns(port))
            sh("ip link del %sp%d" % (self.TAG, port))

    def iperf_bits(self, seconds=8):
        """Bits h4 received of `seconds` of 10 Mbit/s UDP from h3, and the run's length."""
        server = subprocess.Popen(["ip", "netns", "exec", self.ns(4), "iperf3", "-s", "-1", "-p", "5257"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            until(lambda: self.inns(4, "sh -c 'ss -ltn | grep -q :5257'") == 0, "the iperf3 server")
            out = subprocess.run(["ip", "netns", "exec", self.ns(3), "iperf3", "-c", self.HOSTS[4], "-p", "5257",
                                  "-u", "-b", "10M", "-t", str(seconds), "-J"], capture_output=True, text=True,
                                 timeout=120)
        finally:
            server.wait(timeout=120)
        end = json.loads(out.stdout)["end"]
        return end["sum"]["bytes"] * 8 * (1 - end["sum"]["lost_percent"] / 100.0), end["sum"]["seconds"]

    def test_ingress_limit_bounds_a_hosts_traffic(self):
        free, _ = self.iperf_bits()
        before = rate_regs(self.dump())
        self.web.post("/setrate.cgi", "port=3&ingress=1024&egress=0")
        irc = [v for k, v in rate_regs(self.dump()).items() if v != before[k]]
        self.assertEqual(len(irc), 1)
        # The chip's bucket (BUCKET_SIZE0) may be full when the run starts.
        bucket_bits = [48, 80, 144, 272, 528, 1040][min((irc[0] >> 8) & 7, 5)] * 1024 * 8
        limited, seconds = self.iperf_bits()
        # 1,024 kbit/s for the run plus one full bucket at most.
        self.assertLess(limited, 1024 * 1024 * seconds * 1.1 + bucket_bits)
        self.assertGreater(free, 3 * limited)

    def qos_packets(self):
        """TXQOSPKTS of every chip port, summed: frames of the queue QOS_MIB_QUE_SEL names (0)."""
        return sum(v for k, v in self.dump().items() if re.match(r"^5[0-9a-f]:0c$", k))

    def test_dscp_46_is_counted_in_the_queue_the_map_names(self):
        # Priority 0 (frames that are not IP) to queue 3: only IP frames
        # the DSCP map gives queue 0 are counted.
        self.web.post("/cos.cgi", "queue=3")
        self.web.get("/qos_enhance_mode.cgi?enhance_mode=1")
        self.web.post("/qos_enhance_dscp.cgi", "priority=" + ", ".join("0" if d == 0 else "3" for d in range(64)))
        start = self.qos_packets()
        self.assertEqual(self.inns(3, "ping -c 5 -i 0.2 -Q 184 %s" % self.HOSTS[4]), 0)  # DSCP 46
        after_46 = self.qos_packets()
        self.assertEqual(self.inns(3, "ping -c 5 -i 0.2 %s" % self.HOSTS[4]), 0)  # DSCP 0
        after_0 = self.qos_packets()
        self.assertEqual(after_46 - start, 0)
        self.assertEqual(after_0 - after_46, 10)  # requests and replies
        # DSCP 46 to queue 0 as well: now its frames are counted there.
        self.web.post("/qos_enhance_dscp.cgi", "priority=" + ", ".join("0" if d in (0, 46) else "3"
                                                                        for d in range(64)))
        self.assertEqual(self.inns(3, "ping -c 5 -i 0.2 -Q 184 %s" % self.HOSTS[4]), 0)
        self.assertEqual(self.qos_packets() - after_0, 10)


def main():
    _, argv = web_browser.board_args()
    # Skipped when nothing could run here (no root, namespaces or iperf3).
    web_browser.run_tests(argv, skip_if_all_skipped=True)


if __name__ == "__main__":
    main()
