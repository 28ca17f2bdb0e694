#!/usr/bin/env python3
"""Chromium on the IP settings, system, web admin, SSH and HTTPS, ping and
access list pages: their scripts refuse what the pages refuse and post
what the handlers expect, and a screenshot of each page."""
import web_browser


class SystemPagesInBrowser(web_browser.BrowserTest):
    SEED = ["password=sesame"]

    def setUp(self):
        self.login()

    def alert_says(self, text):
        d = self.driver
        self.wait_for(lambda: d.switch_to.alert.text == text, "the alert " + text)
        d.switch_to.alert.accept()

    def test_ip_settings_page_checks_the_static_fields(self):
        from selenium.webdriver.common.by import By
        d = self.driver
        self.open("/setip.htm")
        self.wait_for(lambda: "Network Settings" in self.body(), "the IP settings page")
        self.assertEqual(d.find_element(By.NAME, "ip").get_attribute("value"), "192.168.1.254")
        self.screenshot("ip-settings")
        cases = [("ip", "010.0.0.5", "Invalid IP Address !"),
                 ("netmask", "255.0.255.0", "Invalid Subnet Mask !"),
                 ("gateway", "1.2.3", "Invalid Default Gateway !")]
        for name, value, alert in cases:
            self.open("/setip.htm")
            f = d.find_element(By.NAME, name)
            f.clear()
            f.send_keys(value)
            d.find_element(By.CSS_SELECTOR, "input[type=submit]").click()
            self.alert_says(alert)
        # DHCP disables the address fields.
        self.open("/setip.htm")
        d.find_element(By.CSS_SELECTOR, "select[name=dhcp] option[value='1']").click()
        self.assertFalse(d.find_element(By.NAME, "ip").is_enabled())
        self.assertFalse(d.find_element(By.NAME, "gateway").is_enabled())

    def test_system_page_saves_the_texts(self):
        from selenium.webdriver.common.by import By
        d = self.driver
        self.open("/system.htm")
        self.wait_for(lambda: "Firmware Version" in self.body(), "the system page")
        name = d.find_element(By.NAME, "sysname")
        name.clear()
        name.send_keys("<i>core</i>")
        d.find_element(By.CSS_SELECTOR, "input[type=submit]").click()
        self.wait_for(lambda: d.find_element(By.NAME, "sysname").get_attribute("value") == "<i>core</i>",
                      "the saved name")
        self.screenshot("system")

    def test_web_admin_page_refuses_out_of_range(self):
        from selenium.webdriver.common.by import By
        d = self.driver
        self.open("/webadmin.htm")
        self.wait_for(lambda: "Web/Console Admin Timeout" in self.body(), "the web admin page")
        t = d.find_element(By.NAME, "timeout_time")
        t.clear()
        t.send_keys("65536")
        d.find_element(By.CSS_SELECTOR, "input[type=submit]").click()
        self.alert_says("Invalid timeout time 65536")
        t.clear()
        t.send_keys("600")
        d.find_element(By.CSS_SELECTOR, "input[type=submit]").click()
        self.wait_for(lambda: d.current_url.endswith("/webadmin.cgi") and
                      d.find_element(By.NAME, "timeout_time").get_attribute("value") == "600", "the new timeout")
        self.screenshot("web-admin")

    def test_ssh_box_off_and_on(self):
        from selenium.webdriver.common.by import By
        d = self.driver
        self.open("/ssh.htm")
        box = d.find_element(By.NAME, "ssh")
        self.assertTrue(box.is_selected())
        box.click()
        d.find_element(By.CSS_SELECTOR, "form[name=sshenable] input[type=submit]").click()
        self.wait_for(lambda: d.current_url.endswith("/ssh.cgi") and
                      not d.find_element(By.NAME, "ssh").is_selected(), "SSH off")
        d.find_element(By.NAME, "ssh").click()
        d.find_element(By.CSS_SELECTOR, "form[name=sshenable] input[type=submit]").click()
        self.wait_for(lambda: d.find_element(By.NAME, "ssh").is_selected(), "SSH on")
        self.screenshot("ssh")
        self.open("/ssl.htm")
        self.assertFalse(d.find_element(By.NAME, "ssl").is_selected())
        self.screenshot("https")

    def test_ping_page_checks_the_fields_and_shows_the_result(self):
        from selenium.webdriver.common.by import By
        d = self.driver
        self.open("/ping.htm")
        self.assertEqual(d.find_elements(By.ID, "result"), [])
        f = d.find_element(By.NAME, "ip1")
        f.clear()
        f.send_keys("255")
        d.find_element(By.CSS_SELECTOR, "input[type=submit]").click()
        self.alert_says("Invalid IP address!")
        for name, value in (("ip1", "127"), ("ip4", "1")):
            f = d.find_element(By.NAME, name)
            f.clear()
            f.send_keys(value)
        d.find_element(By.CSS_SELECTOR, "input[type=submit]").click()
        self.wait_for(lambda: d.find_element(By.ID, "alive").text == "alive !", "the ping's result")
        self.assertEqual(d.find_element(By.ID, "host").text, "127.0.0.1")
        self.screenshot("ping")

    def test_access_list_page_refuses_an_empty_list(self):
        from selenium.webdriver.common.by import By
        d = self.driver
        self.open("/ipaccesslist.htm")
        self.wait_for(lambda: "Management Access List" in self.body(), "the access list page")
        self.assertFalse(d.find_element(By.NAME, "ip1").is_enabled())
        d.find_element(By.CSS_SELECTOR, "select[name=mode] option[value='1']").click()
        d.find_element(By.CSS_SELECTOR, "input[type=submit]").click()
        self.alert_says("At least input one Management IP Address!")
        # Addresses as the switch takes them: no number above 255, no
        # leading zero.
        for wrong in ("10.0.0.300", "010.0.0.5"):
            d.find_element(By.NAME, "ip2").clear()
            d.find_element(By.NAME, "ip2").send_keys(wrong)
            d.find_element(By.CSS_SELECTOR, "input[type=submit]").click()
            self.alert_says("IP address error!")
        d.find_element(By.NAME, "ip2").clear()
        d.find_element(By.NAME, "ip2").send_keys("127.0.0.1")
        d.find_element(By.NAME, "ip3").send_keys("10.0.0.5")
        d.find_element(By.CSS_SELECTOR, "input[type=submit]").click()
        self.wait_for(lambda: d.current_url.endswith("/ipaccesslist.cgi") and
                      d.find_element(By.NAME, "ip1").get_attribute("value") == "127.0.0.1", "the stored list")
        self.assertEqual(d.find_element(By.NAME, "ip2").get_attribute("value"), "10.0.0.5")
        self.screenshot("access-list")


if __name__ == "__main__":
    web_browser.main()
