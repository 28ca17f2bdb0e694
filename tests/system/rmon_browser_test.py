#!/usr/bin/env python3
"""Chromium on the RMON pages, as a user would: log in, enable port 3's
statistics row with its button, then create an alarm on port 3's packets
through the form (the page's script checks the fields) and find it in the
alarm list. Screenshots of the statistics page and the alarm pages."""
import web_browser


class RmonInBrowser(web_browser.BrowserTest):
    SEED = ["password=sesame"]

    def test_statistics_row_and_an_alarm(self):
        from selenium.webdriver.common.by import By
        from selenium.webdriver.support.ui import Select
        d = self.driver
        self.login()

        self.open("/rmonlite_stat_overview.htm")
        d.find_element(By.XPATH, '//a[@href="rmonlite_stat_port.cgi?port_id=03"]').click()
        self.wait_for(lambda: "Port 03 - Disabled" in d.page_source, "port 3's statistics")
        self.assertIsNotNone(d.find_element(By.NAME, "clear").get_attribute("disabled"))
        d.find_element(By.NAME, "toggle").click()
        self.wait_for(lambda: d.find_element(By.NAME, "toggle").get_attribute("value") == "Disable",
                      "the enabled row")
        self.assertIsNone(d.find_element(By.NAME, "clear").get_attribute("disabled"))
        self.screenshot("statistics_port_3")
        self.open("/rmonlite_stat_overview.htm")
        self.screenshot("statistics")

        self.open("/rmonlite_alarm_overview.htm")
        d.find_element(By.CSS_SELECTOR, "form[name=alarm_create] input[type=submit]").click()
        self.wait_for(lambda: "Create New Alarm" in d.page_source, "the alarm form")
        self.assertEqual(d.find_element(By.NAME, "ctrl_id").get_attribute("value"), "1")
        f = d.find_element(By.NAME, "input_interval")
        f.clear()
        f.send_keys("30")
        Select(d.find_element(By.NAME, "sel_var_interface")).select_by_value("3")
        Select(d.find_element(By.NAME, "sel_alarm_var")).select_by_visible_text("Packets")
        Select(d.find_element(By.NAME, "sel_alarm_sample_type")).select_by_visible_text("Delta")
        for name, value in (("input_alarm_rising_threshold", "1000"), ("input_alarm_falling_threshold", "10")):
            f = d.find_element(By.NAME, name)
            f.clear()
            f.send_keys(value)
        # An owner the script refuses first: the alert, nothing posted.
        d.find_element(By.NAME, "input_owner").send_keys("bad owner!")
        d.find_element(By.CSS_SELECTOR, "form[name=alarm_form] input[type=submit]").click()
        alert = d.switch_to.alert
        self.assertIn("Owner", alert.text)
        alert.accept()
        f = d.find_element(By.NAME, "input_owner")
        f.clear()
        f.send_keys("admin")
        self.screenshot("alarm_form")
        d.find_element(By.CSS_SELECTOR, "form[name=alarm_form] input[type=submit]").click()
        self.wait_for(lambda: "Modify, Index 01" in d.page_source, "the saved alarm")

        self.open("/rmonlite_alarm_overview.htm")
        row = d.find_element(By.XPATH, '//table[@id="alarm_list"]//a[@href="rmonlite_alarm_modify.cgi?ctrl_id=1"]'
                                       '/ancestor::tr[1]')
        cells = [c.text for c in row.find_elements(By.TAG_NAME, "td")]
        self.assertEqual(cells[:4], ["1", "30", "Packets.3", "Delta"])
        self.assertEqual(cells[10:], ["admin", "DELETE"])
        self.screenshot("alarm_list")


if __name__ == "__main__":
    web_browser.main()
