#!/usr/bin/env python3
"""Chromium on the SNMP pages: a group, a user and a community made through
the forms as a user fills them in (the user form follows the chosen group),
and the global settings page saved as it is, which leaves SNMP on.
Screenshots of the group list, the new user form, the community list and
the engine ID page."""
import web_browser


class SnmpPagesInBrowser(web_browser.BrowserTest):
    SEED = ["password=sesame"]

    def test_group_user_community_and_engine_id(self):
        from selenium.webdriver.common.by import By
        from selenium.webdriver.support.ui import Select
        d = self.driver
        self.login()

        self.open("/snmp_group_list.htm")
        d.find_element(By.CSS_SELECTOR, "input[value='Create New Group']").click()
        self.wait_for(lambda: d.current_url.endswith("/snmp_group_new.htm"), "the new-group form")
        # The authentication radios follow the version.
        auth = d.find_elements(By.NAME, "auth_state")
        self.assertFalse(auth[0].is_enabled())
        Select(d.find_element(By.NAME, "snmp_ver")).select_by_visible_text("SNMPv3")
        self.assertTrue(auth[0].is_enabled())
        Select(d.find_element(By.NAME, "snmp_ver")).select_by_visible_text("SNMPv2c")
        d.find_element(By.NAME, "snmp_group_name").send_keys("browsers")
        d.find_element(By.CSS_SELECTOR, "input[value='Create']").click()
        self.wait_for(lambda: "browsers" in self.body(), "the group in the list")
        self.assertIn("SNMPv2c", self.body())
        self.screenshot("group_list")

        self.open("/snmp_user_new.htm")
        d.find_element(By.NAME, "snmp_user_name").send_keys("viewer")
        Select(d.find_element(By.NAME, "snmp_ver")).select_by_visible_text("SNMPv2c")
        # A group without authentication keeps the key field off.
        self.assertFalse(d.find_element(By.NAME, "auth_key").is_enabled())
        self.screenshot("user_new")
        d.find_element(By.CSS_SELECTOR, "input[value='Create']").click()
        self.wait_for(lambda: "viewer" in self.body(), "the user in the list")

        self.open("/snmp_community_new.htm")
        name = d.find_element(By.NAME, "snmp_community_name")
        self.assertEqual(name.get_attribute("value"), "rovire")
        name.clear()
        name.send_keys("browsercomm")
        ip = d.find_element(By.NAME, "snmp_community_ip")
        ip.clear()
        ip.send_keys("127.0.0.1")
        d.find_element(By.CSS_SELECTOR, "input[value='Create']").click()
        self.wait_for(lambda: "browsercomm" in self.body(), "the community in the list")
        self.assertIn("127.0.0.1", self.body())
        self.screenshot("community_list")

        self.open("/snmp_id.htm")
        self.screenshot("engine_id")
        d.find_element(By.CSS_SELECTOR, "input[value=' Save Settings ']").click()
        self.wait_for(lambda: "SNMP Global Settings" in self.body(), "the global settings page")
        self.assertTrue(d.find_element(By.NAME, "global_enable").is_selected())
        self.screenshot("global_settings")


if __name__ == "__main__":
    web_browser.main()
