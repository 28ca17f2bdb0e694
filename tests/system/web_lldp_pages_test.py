#!/usr/bin/env python3
"""The LLDP pages of a booted switchfw over HTTP, as the pages' forms post
them: the stopped overview's defaults, switching LLDP on and off, the
agent's own checks (interval 5 with transmit delay 2), per-port and group
saves, the settings after a restart; and, with root, real neighbours on
front ports: lldpd behind port 3 and port 25 (G1) in network namespaces, a
neighbour whose name and description hold markup, and a crafted LLDPDU
(python3-scapy) with zero-length texts, a 511-byte unknown TLV and a
255-byte binary port ID, which the sanitizer build must render without
reading past its data.

Run by CTest with --switchfw and --seed; exit status 77 means skipped.
"""
import html
import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_browser  # noqa: E402  (the board of the browser tests)
from web_admin_pages_test import PASSWORD, Client, until  # noqa: E402,F401

SKIP = 77
N = 26
TAG = "wl%d" % (os.getpid() % 100000)
PYTHON = "/usr/bin/python3"

SYSTEM_FORM = ("txtAdvInterval={}&txtHoldVal={}&txtReInitDelay={}&txtTxDelay={}&txtNotifyInterval={}"
               "&txtFastStartCount={}&hidTxPorts={}")


def system_form(interval=30, hold=4, reinit=2, delay=2, notify=5, fast=3, tx="0" * N):
    return SYSTEM_FORM.format(interval, hold, reinit, delay, notify, fast, tx)


def cell(page, ident):
    m = re.search(r'id="%s">([^<]*)<' % ident, page)
    return m.group(1) if m else None


def overview(web):
    page = web.get("/lldp_cfg.htm")
    values = {k: cell(page, k) for k in ("state", "interval", "hold", "reinit", "txdelay", "notify", "medtype",
                                         "faststart")}
    m = re.search(r'txPortsText\("([01]*)"\)', page)
    values["txflags"] = m.group(1) if m else None
    return values


def port_rows(page):
    """The overview's port rows: label -> [state, notification, MED notification, basic, 802.1, 802.3, MED]."""
    rows = {}
    for m in re.finditer(r'name="portsel" value="\d+"></td><td>([^<]*)</td>((?:<td>[^<]*</td>){7})', page):
        rows[m.group(1)] = re.findall(r"<td>([^<]*)</td>", m.group(2))
    return rows


def sh(cmd):
    return subprocess.run(cmd, shell=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode


class LldpSettingsPages(unittest.TestCase):
    def setUp(self):
        self.board = web_browser.Board(["password=" + PASSWORD], 10)
        self.addCleanup(self.board.stop)
        self.web = Client(self.board)
        self.web.log_in()

    def test_stopped_overview_on_off_and_the_agents_checks(self):
        stopped = {"state": "Disabled", "interval": "30", "hold": "4", "reinit": "2", "txdelay": "2",
                   "notify": "5", "medtype": "Not Defined", "faststart": "3", "txflags": ""}
        self.assertEqual(overview(self.web), stopped)
        rows = port_rows(self.web.get("/lldp_cfg.htm"))
        self.assertEqual(len(rows), N)
        self.assertEqual(list(rows)[-2:], ["G1", "G2"])
        for label, row in rows.items():
            self.assertEqual(row[:3], ["Disabled"] * 3, label)
        # The list pages while stopped: no neighbour, every counter "N/A",
        # each list's "N/A" row.
        self.assertNotIn("lldp_msap.htm?port=", self.web.get("/lldp_remote.htm"))
        stat = self.web.get("/lldp_stat.htm")
        self.assertEqual(cell(stat, "inserts"), "N/A")
        self.assertEqual(len(re.findall(r"<td>N/A</td>", stat)), N * 7)
        local = self.web.get("/lldp_localport.htm?port=1")
        self.assertIn("<tr><td>N/A</td><td>N/A</td><td>N/A</td></tr>", local)

        # Saving the system form while stopped starts LLDP, then applies
        # the values; the lowered interval fails against the delay in
        # force (2 > 5/4) even though the same post lowers the delay.
        tx = "1" + "0" * 23 + "10"
        self.web.post("/lldp_cfgset.cgi", system_form(interval=5, delay=1, reinit=3, notify=10, fast=4, tx=tx))
        seen = overview(self.web)
        self.assertEqual((seen["state"], seen["interval"], seen["txdelay"], seen["reinit"], seen["notify"],
                          seen["faststart"], seen["txflags"]), ("Enabled", "30", "1", "3", "10", "4", tx))
        self.assertEqual(seen["medtype"], "Network Connectivity")
        # The second identical post sets the interval.
        self.web.post("/lldp_cfgset.cgi", system_form(interval=5, delay=1, reinit=3, notify=10, fast=4, tx=tx))
        self.assertEqual(overview(self.web)["interval"], "5")
        # Values the agent refuses change nothing and say nothing.
        page = self.web.post("/lldp_cfgset.cgi", system_form(interval=5, hold=11, delay=1, reinit=3, notify=4,
                                                               fast=0, tx=tx))
        self.assertIn("<h2>LLDP Settings</h2>", page)
        self.assertEqual(overview(self.web)["hold"], "4")
        self.assertEqual(overview(self.web)["notify"], "10")

        # Clearing "Enable LLDP" posts nothing: stopped and saved; again:
        # nothing changes.
        self.web.post("/lldp_cfgset.cgi", "")
        self.assertEqual(overview(self.web), stopped)
        self.web.post("/lldp_cfgset.cgi", "")
        self.assertEqual(overview(self.web), stopped)

    def test_port_and_group_saves_and_a_restart(self):
        self.web.post("/lldp_cfgset.cgi", system_form())
        self.assertEqual(overview(self.web)["state"], "Enabled")
        # No port has a link here: the admin state stays while the
        # notification and the TLV choices apply. The 802.1 string posts
        # Port VLAN ID, Port and Protocol VLAN ID, VLAN Name, Protocol Id.
        before = port_rows(self.web.get("/lldp_cfg.htm"))["3"]
        self.web.post("/lldp_pcfgset.cgi", "port=3&AdminState=Rx+Only&Notifications=11&TLVsBasicSet=1011"
                      "&TLVs8021Set=0110&TLVs8023Set=1001&TLVsMedSet=1111")
        row = port_rows(self.web.get("/lldp_cfg.htm"))["3"]
        self.assertEqual(row, [before[0], "ENABLED", "ENABLED", "-PDC-", "-Np-", "-MF-", "-CNLM-"])
        # The port form shows the chosen port and its letters.
        form = self.web.get("/lldp_pcfgset.htm?port=3")
        self.assertIn('<b id="port">3</b>', form)
        self.assertIn('basic: "PDC"', form)
        self.assertIn('name="port" value="3"', form)
        self.assertIn('<b id="port">G2</b>', self.web.get("/lldp_pcfgset.htm?port=26"))
        # An AdminState text that is none of the four: nothing else given
        # differs, so nothing changes and nothing is saved.
        self.web.post("/lldp_pcfgset.cgi", "port=3&AdminState=Both&Notifications=11&TLVsBasicSet=1011"
                      "&TLVs8021Set=0110&TLVs8023Set=1001&TLVsMedSet=1111")
        self.assertEqual(port_rows(self.web.get("/lldp_cfg.htm"))["3"], row)

        # Group: 0, x, 0, 1 chooses ports 2 and 4; a string longer than N
        # is read up to N.
        self.web.post("/lldp_grppcfgset.cgi", "Ports=0x01" + "0" * 30 + "&AdminState=Tx+Only&Notifications=10"
                      "&TLVsBasicSet=1100&TLVs8021Set=0000&TLVs8023Set=0000&TLVsMedSet=0000")
        rows = port_rows(self.web.get("/lldp_cfg.htm"))
        for label in ("2", "4"):
            self.assertEqual(rows[label][1:], ["ENABLED", "Disabled", "-PN-", "--", "--", "--"], label)
        for label in ("1", "3", "5", "G2"):
            self.assertNotEqual(rows[label][1:4], ["ENABLED", "Disabled", "-PN-"], label)

        # Everything above survives a restart.
        kept = port_rows(self.web.get("/lldp_cfg.htm"))
        self.web.post("/lldp_cfgset.cgi", system_form(interval=40, hold=3, reinit=5, delay=9, notify=60, fast=7,
                                                      tx="01" * 13))
        settings = overview(self.web)
        self.board.restart()
        self.web.log_in()
        # The settings load after the web server starts answering.
        until(lambda: overview(self.web) == settings, "the LLDP settings after the restart: %s" % settings)
        self.assertEqual(port_rows(self.web.get("/lldp_cfg.htm")), kept)


class Neighbours(unittest.TestCase):
    """lldpd and scapy in namespaces wired to front ports."""
    PORTS = (3, 5, 25)

    @classmethod
    def setUpClass(cls):
        if os.geteuid() != 0 or sh("ip -V") != 0:
            raise unittest.SkipTest("needs root and ip")
        if sh("command -v lldpd") != 0 or sh("command -v lldpcli") != 0:
            raise unittest.SkipTest("lldpd is not installed")
        if sh(PYTHON + " -c 'import scapy.all'") != 0:
            raise unittest.SkipTest("python3-scapy is not installed")
        cls.daemons = []
        args = []
        for p in cls.PORTS:
            ns, link = cls.ns(p), "%sp%d" % (TAG, p)
            sh("ip netns del %s; ip link del %s" % (ns, link))
            if sh("ip netns add %s" % ns) != 0 or sh("ip link add %s type veth peer name eth0 netns %s" % (link, ns)):
                cls.remove()
                raise unittest.SkipTest("cannot make namespaces and veth pairs")
            sh("sysctl -qw net.ipv6.conf.%s.disable_ipv6=1" % link)
            sh("ip link set %s up" % link)
            # A chassis MAC with zero bytes, for the "without leading zeros" text.
            sh("ip netns exec %s ip link set eth0 address 02:00:0a:0b:0c:%02x" % (ns, p))
            sh("ip netns exec %s ip link set eth0 up" % ns)
            args += ["--port", "%d=%s" % (p, link)]
        try:
            cls.board = web_browser.Board(["password=" + PASSWORD], 1, args)
        except Exception:
            cls.remove()
            raise

    @classmethod
    def tearDownClass(cls):
        for d in cls.daemons:
            d.kill()
            d.wait()
        cls.board.stop()
        cls.remove()

    @classmethod
    def remove(cls):
        for p in cls.PORTS:
            sh("ip link del %sp%d; ip netns del %s" % (TAG, p, cls.ns(p)))
        sh("rm -f /tmp/%s*.sock" % TAG)

    @staticmethod
    def ns(port):
        return "%sn%d" % (TAG, port)

    def setUp(self):
        self.web = Client(self.board)
        self.web.log_in()

    @classmethod
    def lldpd(cls, port, name, description):
        sock = "/tmp/%s%d.sock" % (TAG, port)
        d = subprocess.Popen(["ip", "netns", "exec", cls.ns(port), "lldpd", "-d", "-u", sock, "-I", "eth0"],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        cls.daemons.append(d)
        cli = "ip netns exec %s lldpcli -u %s " % (cls.ns(port), sock)
        # Ready once it lists eth0 as its own (its LLDP socket open).
        until(lambda: sh(cli + "show interfaces -f keyvalue | grep -q '^lldp.eth0.status='") == 0,
              "lldpd behind port %d" % port)
        for c in ("configure system hostname '%s'" % name, "configure system description '%s'" % description,
                  "configure system capabilities enabled bridge,router", "update"):
            subprocess.run(cli + c, shell=True, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return cli

    def neighbour(self, port):
        """The detail page of the neighbour on `port` once listed with its name set."""
        link = 'lldp_msap.htm?port=%d&amp;msap=0' % port

        def listed():
            page = self.web.get("/lldp_remote.htm")
            return page if link.replace("&amp;", "&") in page else None
        return until(listed, "the neighbour behind port %d" % port, 120)

    def test_lldpd_neighbours_behind_port_3_and_g1_and_a_crafted_lldpdu(self):
        # LLDP switched on from the page, with only G1 advertising the
        # management address: every port sends its LLDPDUs all the same.
        self.web.post("/lldp_cfgset.cgi", system_form(tx="0" * 24 + "10"))
        # Those ports send every basic TLV (a group save; their links are up).
        ports = "".join("1" if p + 1 in self.PORTS else "0" for p in range(N))
        self.web.post("/lldp_grppcfgset.cgi", "Ports=%s&AdminState=Tx+and+Rx&Notifications=00&TLVsBasicSet=1111"
                      "&TLVs8021Set=1010&TLVs8023Set=1011&TLVsMedSet=0000" % ports)
        rows = port_rows(self.web.get("/lldp_cfg.htm"))
        self.assertEqual(rows["3"][3:6], ["-PNDC-", "-PN-", "-MLF-"])
        self.assertEqual(rows["G1"][3], "-PNDC-")
        self.assertIn('id="state">Enabled<', self.web.get("/lldp_cfg.htm"))
        cli3 = self.lldpd(3, "peer-three", "plain peer")
        self.lldpd(25, "<b>bold</b>", "<script>alert(1)</script> & more")
        # lldpd behind port 3 lists the switch.
        until(lambda: "L2 SNMP Switch" in subprocess.run(cli3 + "show neighbors details", shell=True,
                                                         capture_output=True, text=True).stdout,
              "the switch in lldpd's neighbours", 120)

        def detail(port, want):
            def ready():
                page = self.web.get("/lldp_msap.htm?port=%d&msap=0" % port)
                return page if want in page else None
            return until(ready, "port %d's neighbour with %r" % (port, want), 120)

        page3 = detail(3, "peer-three")
        self.assertEqual(cell(page3, "enabledcap"), "Bridge, Router")
        self.assertEqual(cell(page3, "chassis"), "2:0:a:b:c:3")
        page25 = detail(25, "&lt;b&gt;bold&lt;/b&gt;")
        self.assertEqual(cell(page25, "chassis"), "2:0:a:b:c:19")
        self.assertEqual(cell(page25, "sysdesc"), "&lt;script&gt;alert(1)&lt;/script&gt; &amp; more")
        self.assertNotIn("<b>bold", page25)
        self.assertNotIn("<script>alert", page25)

        # The list: one row each, Local Port 3 and G1, with their links;
        # a second listing starts from the first port again.
        until(lambda: "port=25&msap=0" in self.web.get("/lldp_remote.htm"), "both neighbours listed", 120)
        for _ in range(2):
            rows = re.findall(r"<tr><td>(\d+)</td><td>([^<]*)</td><td>([^<]*)</td><td>([^<]*)</td>.*?"
                              r'href="(lldp_msap.htm\?port=\d+&msap=\d+)"', self.web.get("/lldp_remote.htm"))
            self.assertEqual([(r[0], r[1], r[2], r[3], r[4]) for r in rows],
                             [("1", "3", "MAC", "2:0:a:b:c:3", "lldp_msap.htm?port=3&msap=0"),
                              ("2", "G1", "MAC", "2:0:a:b:c:19", "lldp_msap.htm?port=25&msap=0")])

        # The statistics page counts the frames.
        def frames(port):
            rows = re.findall(r"<tr><td>([^<]*)</td>((?:<td>\d+</td>){7})</tr>", self.web.get("/lldp_stat.htm"))
            counters = dict((label, [int(v) for v in re.findall(r"\d+", cells)]) for label, cells in rows)
            return counters.get(port)
        stat = frames("3")
        self.assertGreater(stat[0], 0)  # sent
        self.assertGreater(stat[3], 0)  # received
        self.assertGreaterEqual(int(cell(self.web.get("/lldp_stat.htm"), "inserts")), 2)

        # A crafted LLDPDU behind port 5: a MAC chassis ID 00 1c f0 0a 0b
        # 0c, a locally assigned port ID of 255 bytes without a zero, empty
        # port description, name and description, a 511-byte unknown TLV.
        port_id = bytes([7]) + bytes((i % 255) + 1 for i in range(255))

        def tlv(t, value):
            return bytes([t << 1 | len(value) >> 8, len(value) & 0xff]) + value
        pdu = (tlv(1, bytes([4, 0x00, 0x1c, 0xf0, 0x0a, 0x0b, 0x0c])) + tlv(2, port_id) + tlv(3, b"\x00\x78") +
               tlv(4, b"") + tlv(5, b"") + tlv(6, b"") + tlv(100, bytes(i % 256 for i in range(511))) +
               tlv(0, b""))
        send = ("from scapy.all import Ether, Raw, sendp; sendp(Ether(dst='01:80:c2:00:00:0e', "
                "src='02:00:0a:0b:0c:05', type=0x88cc) / Raw(bytes.fromhex('%s')), iface='eth0', verbose=0)"
                % pdu.hex())
        subprocess.run(["ip", "netns", "exec", self.ns(5), PYTHON, "-c", send], check=True)
        page5 = detail(5, "0x64")
        self.assertEqual(cell(page5, "chassis"), "0:1c:f0:a:b:c")
        self.assertEqual(cell(page5, "portdesc"), "N/A")
        self.assertEqual(cell(page5, "sysname"), "N/A")
        self.assertEqual(cell(page5, "sysdesc"), "N/A")
        port_text = html.unescape(cell(page5, "portid"))
        self.assertEqual(port_text.encode("latin-1"), port_id[1:])
        value = re.search(r"<td>0x64</td><td>([^<]*)</td>", page5).group(1)
        self.assertTrue(value.startswith("0x0 0x1 0x2 "), value[:40])
        self.assertLess(len(value), 1024)
        self.assertTrue(value.endswith(" "), value[-10:])
        self.assertTrue(page5.rstrip().endswith("</html>"))
        self.assertIsNone(self.board.proc.poll(), "the board is still running")


def main():
    _, argv = web_browser.board_args()
    web_browser.run_tests(argv, skip_if_all_skipped=True)


if __name__ == "__main__":
    main()
