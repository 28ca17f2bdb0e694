#!/usr/bin/env python3
"""Chromium on the logging, TACACS+, time and UPnP pages: their scripts
post what the handlers expect (the logging table's masks in row order, the
TACACS+ add form's checks, the time page's fields of one service), and a
screenshot of each page."""
import web_browser


class AdminPagesInBrowser(web_browser.BrowserTest):
    SEED = ["password=sesame"]

    def setUp(self):
        self.login()

    def test_logging_table_and_a_record_page(self):
        from selenium.webdriver.common.by import By
        d = self.driver
        self.open("/loggers.htm")
        self.wait_for(lambda: "Target \\ Level" in self.body(), "the logging table")
        # Flash: DEBUG on; Save Settings loads logger_set.cgi in row order.
        box = d.find_element(By.NAME, "l13")
        self.assertFalse(box.is_selected())
        box.click()
        d.find_element(By.NAME, "save").click()
        self.wait_for(lambda: "logger_set.cgi?p0=" in d.current_url, "the masks' request")
        self.assertIn("p1=11", d.current_url)
        self.wait_for(lambda: d.find_element(By.NAME, "l13").is_selected(), "the flash ring's DEBUG box")
        self.screenshot("logging-table")
        d.find_element(By.LINK_TEXT, "Memory").click()
        self.wait_for(lambda: "Memory Logs" in self.body(), "the record page")
        self.assertIn("Index Level Category Time Message", self.body())
        self.screenshot("memory-records")

    def test_tacacs_add_form_checks_then_adds(self):
        from selenium.webdriver.common.by import By
        d = self.driver
        self.open("/tacadd.htm")
        f = d.find_element(By.NAME, "D_IP2")
        f.send_keys("10.0.0.300")
        d.find_element(By.CSS_SELECTOR, "input[type=submit]").click()
        self.wait_for(lambda: d.switch_to.alert.text == "Invalid Server IP Address !", "the address alert")
        d.switch_to.alert.accept()
        f.clear()
        f.send_keys("10.0.0.5")
        d.find_element(By.NAME, "KEY2").send_keys("s3cret")
        d.find_element(By.CSS_SELECTOR, "input[type=submit]").click()
        self.wait_for(lambda: "10.0.0.5" in self.body() and "DELETE" in self.body(), "the server in the table")
        self.assertNotIn("s3cret", d.page_source)
        self.screenshot("tacacs")

    def test_time_page_sends_the_chosen_service_only(self):
        from selenium.webdriver.common.by import By
        d = self.driver
        self.open("/time.htm")
        self.wait_for(lambda: "Current Time" in self.body(), "the time page")
        # SNTP is off at first: the local time's fields only.
        self.assertTrue(d.find_element(By.NAME, "Mon").is_enabled())
        self.assertFalse(d.find_element(By.NAME, "server").is_enabled())
        d.find_elements(By.NAME, "service")[0].click()
        self.assertFalse(d.find_element(By.NAME, "Year").is_enabled())
        self.assertTrue(d.find_element(By.NAME, "server").is_enabled())
        self.screenshot("time")

    def test_upnp_settings_page(self):
        from selenium.webdriver.common.by import By
        d = self.driver
        self.open("/upnp_cfg.htm")
        self.wait_for(lambda: "UPNP Settings" in self.body(), "the UPnP page")
        self.assertFalse(d.find_element(By.NAME, "chkEnable").is_selected())
        self.assertFalse(d.find_element(By.NAME, "TTL").is_enabled())
        d.find_element(By.NAME, "chkEnable").click()
        ttl = d.find_element(By.NAME, "TTL")
        ttl.clear()
        ttl.send_keys("0")
        d.find_element(By.CSS_SELECTOR, "input[type=submit]").click()
        self.wait_for(lambda: d.switch_to.alert.text == "TTL value range is : >= 1", "the TTL alert")
        d.switch_to.alert.accept()
        self.screenshot("upnp")


if __name__ == "__main__":
    web_browser.main()
