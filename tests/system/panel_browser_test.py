#!/usr/bin/env python3
"""The front panel: panel.cgi's status words without and with a session,
and the LEDs of top.htm and panel_system.htm in Chromium. Port 1 (10/100)
and ports 25 and 26 (G1, G2, copper) are wired to veth pairs whose far ends
are up (an unwired combo port would answer its preferred medium, fibre);
port 5 is disabled in the seeded settings."""
import os
import re
import subprocess
import unittest
import urllib.request

import web_browser

TAG = "pnl%d" % (os.getpid() % 100000)
LINKS = {1: TAG + "a", 25: TAG + "g", 26: TAG + "h"}


def sh(cmd):
    return subprocess.run(cmd, shell=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode


def words(body):
    m = re.search(r"\[(0x[0-9a-f]+(?:,0x[0-9a-f]+)*)\]", body)
    return m.group(1).split(",") if m else []


class FrontPanel(web_browser.BrowserTest):
    SEED = ["password=sesame", "portoff=5"]
    BOARD_ARGS = []

    @classmethod
    def setUpClass(cls):
        if os.geteuid() != 0 or sh("ip -V") != 0:
            raise unittest.SkipTest("needs root and ip")
        for port, name in LINKS.items():
            sh("ip link del %s" % name)
            if sh("ip link add %s type veth peer name %sp" % (name, name)) != 0:
                raise unittest.SkipTest("cannot make veth pairs")
            for end in (name, name + "p"):
                sh("sysctl -qw net.ipv6.conf.%s.disable_ipv6=1" % end)
                sh("ip link set %s up" % end)
            cls.BOARD_ARGS = cls.BOARD_ARGS + ["--port", "%d=%s" % (port, name)]
        try:
            super().setUpClass()
        except Exception:
            cls.remove_links()
            raise

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        cls.remove_links()

    @classmethod
    def remove_links(cls):
        for name in LINKS.values():
            sh("ip link del %s" % name)

    def fetch(self, path, cookie=None):
        req = urllib.request.Request(self.board.base + path)
        if cookie:
            req.add_header("Cookie", "Switch=" + cookie)
        with urllib.request.urlopen(req, timeout=10) as r:
            return r.read().decode("latin-1")

    def login(self):
        super().login()
        cookie = self.driver.get_cookie("Switch")
        self.assertIsNotNone(cookie)
        return cookie["value"]

    def test_1_without_a_session_only_the_gigabit_bits(self):
        expected = ["0x0"] * 24 + ["0x80", "0x80"]
        self.assertEqual(words(self.fetch("/panel.cgi")), expected)
        self.assertIn("parent.panelUpdate", self.fetch("/panel.cgi"))
        self.assertEqual(words(self.fetch("/top.htm")), expected)
        self.assertEqual(words(self.fetch("/panel.cgi", "0123456789ABCDEF01234567")), expected)
        # The probe image and the style sheet with the product board's font size.
        self.assertIn("font-size: 12px", self.fetch("/top.css"))

    def test_2_with_a_session_link_speed_duplex_and_disabled(self):
        cookie = self.login()
        got = []

        def linked():
            got[:] = words(self.fetch("/panel.cgi", cookie))
            return len(got) == 26 and got[0] == "0x7" and got[24] == "0x8f"

        self.wait_for(linked, "ports 1 and G1 linked")
        self.assertEqual(got[4], "0x10", got)
        self.assertEqual(got[1], "0x0", got)
        self.assertEqual(got[25], "0x8f", got)

        # The LEDs of the top frame follow the same words.
        from selenium.webdriver.common.by import By
        d = self.driver

        def led(port, kind):
            return d.find_element(By.CSS_SELECTOR, 'img[data-port="%d"][data-kind="%d"]' % (port, kind))

        self.open("/")
        self.frame("top")
        self.wait_for(lambda: led(1, 30).get_attribute("src").endswith("/sw_up_link.gif"), "port 1's link LED")
        self.assertTrue(led(1, 27).get_attribute("src").endswith("/sw_up_link.gif"))
        self.assertTrue(led(1, 28).get_attribute("src").endswith("/sw_up_link.gif"))
        self.assertTrue(led(5, 30).get_attribute("src").endswith("/sw_up_err.gif"))
        self.assertTrue(led(2, 30).get_attribute("src").endswith("/sw_up_jack.gif"))
        self.assertTrue(led(25, 26).get_attribute("src").endswith("/sw_up_link.gif"))
        self.assertTrue(led(26, 26).get_attribute("src").endswith("/sw_up_link.gif"))
        self.assertFalse(led(2, 27).get_attribute("src").endswith("/sw_up_link.gif"))
        self.assertEqual(d.find_element(By.ID, "panel").text.split()[-2:], ["G1", "G2"])
        self.screenshot("top")

        self.open("/panel_system.htm")
        self.assertTrue(led(1, 30).get_attribute("src").endswith("/sw_up_link.gif"))
        self.assertTrue(led(5, 30).get_attribute("src").endswith("/sw_up_err.gif"))
        self.assertTrue(led(13, 30).get_attribute("src").endswith("/sw_down_jack.gif"))
        g1 = d.find_elements(By.CSS_SELECTOR, 'img[data-port="25"][data-kind="30"]')
        self.assertEqual([i.get_attribute("data-place") for i in g1], ["32", "33"])
        self.assertTrue(g1[0].get_attribute("src").endswith("/sw_down_link.gif"))
        self.assertTrue(g1[1].get_attribute("src").endswith("/sw_sfpup_nolink.gif"))
        self.assertEqual(g1[0].get_attribute("alt"), "G1")
        link = d.find_element(By.XPATH, '//img[@data-port="25"]/parent::a').get_attribute("href")
        self.assertTrue(link.endswith("/setport.cgi?port=25"), link)
        self.screenshot("panel_system")

        # A refresh cycle: the page asks panel.cgi again and stays lit.
        self.wait_for(lambda: "panel.cgi" in d.execute_script("return document.getElementById('panelframe').src"),
                      "the first refresh", timeout=60)
        self.wait_for(lambda: led(1, 30).get_attribute("data-word") == "0x7", "the refreshed word", timeout=60)


if __name__ == "__main__":
    web_browser.main()
