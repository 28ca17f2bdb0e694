#!/usr/bin/env python3
"""Chromium on the LLDP pages, as a user would: log in, tick "Enable LLDP"
and port 3's management-address box on the system form and save; lldpd
behind port 3 (a network namespace) then appears on the neighbour list,
whose "Show" link opens its details. Screenshots of the settings form, the
overview, the neighbour list and the detail page. Needs root for the veth
pair and the namespace."""
import os
import subprocess
import unittest

import web_browser

TAG = "lbr%d" % (os.getpid() % 100000)
NS, LINK, SOCK = TAG + "n", TAG + "p", "/tmp/%s.sock" % TAG


def sh(cmd):
    return subprocess.run(cmd, shell=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode


class LldpInBrowser(web_browser.BrowserTest):
    SEED = ["password=sesame"]
    BOARD_ARGS = []

    @classmethod
    def setUpClass(cls):
        if os.geteuid() != 0 or sh("ip -V") != 0 or sh("command -v lldpd") != 0:
            raise unittest.SkipTest("needs root, ip and lldpd")
        cls.remove()
        if sh("ip netns add %s" % NS) != 0 or sh("ip link add %s type veth peer name eth0 netns %s" % (LINK, NS)):
            cls.remove()
            raise unittest.SkipTest("cannot make a namespace and a veth pair")
        sh("sysctl -qw net.ipv6.conf.%s.disable_ipv6=1" % LINK)
        sh("ip link set %s up" % LINK)
        sh("ip netns exec %s ip link set eth0 up" % NS)
        cls.BOARD_ARGS = ["--port", "3=" + LINK]
        cls.lldpd = None
        try:
            super().setUpClass()
        except Exception:
            cls.remove()
            raise

    @classmethod
    def tearDownClass(cls):
        if cls.lldpd:
            cls.lldpd.kill()
            cls.lldpd.wait()
        super().tearDownClass()
        cls.remove()

    @classmethod
    def remove(cls):
        sh("ip link del %s; ip netns del %s; rm -f %s" % (LINK, NS, SOCK))

    def test_switch_lldp_on_and_follow_the_neighbour(self):
        from selenium.webdriver.common.by import By
        d = self.driver
        self.login()

        self.open("/lldp_cfgset.htm")
        self.wait_for(lambda: d.find_element(By.ID, "txman3"), "the port boxes")
        d.find_element(By.ID, "enable").click()
        d.find_element(By.ID, "txman3").click()
        self.screenshot("lldp_settings_form")
        d.find_element(By.ID, "save").click()
        self.wait_for(lambda: d.find_element(By.ID, "state").text == "Enabled", "LLDP enabled on the overview")
        self.screenshot("lldp_settings")

        type(self).lldpd = subprocess.Popen(["ip", "netns", "exec", NS, "lldpd", "-d", "-u", SOCK, "-I", "eth0"],
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        cli = "ip netns exec %s lldpcli -u %s " % (NS, SOCK)
        # Ready once it lists eth0 as its own (its LLDP socket open).
        self.wait_for(lambda: sh(cli + "show interfaces -f keyvalue | grep -q '^lldp.eth0.status='") == 0, "lldpd")
        sh(cli + "configure system hostname neighbour-three")
        sh(cli + "configure system capabilities enabled bridge,router")

        def listed():
            self.open("/lldp_remote.htm")
            return d.find_elements(By.CSS_SELECTOR, 'a[href="lldp_msap.htm?port=3&msap=0"]')
        self.wait_for(listed, "the neighbour on the list", 120)
        self.screenshot("neighbour_list")
        d.find_element(By.LINK_TEXT, "Show").click()

        # lldpd may send a frame between its two changes above: wait for
        # the one that carries both.
        def detail():
            if "neighbour-three" not in d.find_element(By.ID, "sysname").text or \
                    d.find_element(By.ID, "enabledcap").text != "Bridge, Router":
                self.open("/lldp_msap.htm?port=3&msap=0")
                return False
            return True
        self.wait_for(detail, "the neighbour's name and capabilities on its detail page", 120)
        self.screenshot("neighbour_detail")


if __name__ == "__main__":
    web_browser.main()
