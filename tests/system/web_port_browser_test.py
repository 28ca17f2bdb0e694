#!/usr/bin/env python3
"""Chromium on the port pages, as a user would: the port list, a 10/100
port's form saved with another speed and flow control, the combo port's
form saved through its hidden form, and the statistics overview.
Screenshots of the port list, the port form and the statistics overview."""
import web_browser


class PortsInBrowser(web_browser.BrowserTest):
    SEED = ["password=sesame"]

    def test_port_list_forms_and_statistics(self):
        from selenium.webdriver.common.by import By
        from selenium.webdriver.support.ui import Select
        d = self.driver
        self.login()

        self.open("/portconf.htm")
        rows = d.find_elements(By.XPATH, '//table[@id="portconf"]//tr[td]')
        self.assertEqual(len(rows), 26)
        self.assertEqual([c.text for c in rows[24].find_elements(By.TAG_NAME, "td")], ["G1", "Down", "--", "--"])
        self.screenshot("port_list")

        self.loads_next_page(d.find_element(By.LINK_TEXT, "03").click, "port 3's form")
        self.wait_for(lambda: "Port Configuration" in d.page_source, "port 3's form")
        speed = Select(d.find_element(By.NAME, "speed"))
        self.assertEqual([o.text for o in speed.options], ["10M Half", "10M Full", "100M Half", "100M Full"])
        speed.select_by_visible_text("10M Full")
        Select(d.find_element(By.NAME, "flow_ctrl")).select_by_visible_text("Enable")
        self.screenshot("port_form")
        self.loads_next_page(d.find_element(By.CSS_SELECTOR, "form[name=portset] input[type=submit]").click,
                             "the port list after saving")
        self.wait_for(lambda: 'id="portconf"' in d.page_source, "the port list")
        self.open("/setport.cgi?port=3")
        self.assertEqual(Select(d.find_element(By.NAME, "speed")).first_selected_option.text, "10M Full")
        self.assertEqual(Select(d.find_element(By.NAME, "flow_ctrl")).first_selected_option.text, "Enable")

        # The combo port: the copper side's speed goes out through the
        # hidden form with all six fields.
        self.open("/setport.cgi?port=26")
        Select(d.find_element(By.NAME, "c_speed")).select_by_visible_text("100M Half")
        self.loads_next_page(d.find_element(By.CSS_SELECTOR, 'input[value="Save Settings"]').click,
                             "the port list after the combo form")
        self.wait_for(lambda: 'id="portconf"' in d.page_source, "the port list")
        self.open("/setport.cgi?port=26")
        self.assertEqual(Select(d.find_element(By.NAME, "c_speed")).first_selected_option.text, "100M Half")

        self.open("/statist.htm")
        rows = d.find_elements(By.XPATH, '//table[@id="statist"]//tr[td]')
        self.assertEqual(len(rows), 13)
        self.assertEqual(rows[12].find_elements(By.TAG_NAME, "td")[3].text, "G2")
        self.screenshot("statistics")


if __name__ == "__main__":
    web_browser.main()
