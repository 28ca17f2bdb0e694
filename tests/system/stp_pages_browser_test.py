#!/usr/bin/env python3
"""Chromium on the spanning-tree pages, as a user would: turn RSTP on,
see the port list, turn it off; turn MSTP on, choose instance 1 in the
select (the page reloads through its choice handler), give it MST ID 10 and
VLAN 10 and add it. Screenshots of the RSTP settings, RSTP ports, MSTP
region and MSTP status pages."""
import web_browser


class StpInBrowser(web_browser.BrowserTest):
    SEED = ["password=sesame"]

    def test_rstp_then_mstp(self):
        from selenium.webdriver.common.by import By
        from selenium.webdriver.support.ui import Select
        d = self.driver
        self.login()

        # RSTP on: the three texts are enabled by the checkbox.
        self.open("/rstp.htm")
        self.assertFalse(d.find_element(By.NAME, "rpri").is_enabled())
        d.find_element(By.NAME, "rstpen").click()
        self.assertTrue(d.find_element(By.NAME, "rpri").is_enabled())
        self.loads_next_page(d.find_element(By.CSS_SELECTOR, "form[name=rstp] input[type=submit]").click,
                             "the RSTP page after turning RSTP on")
        self.wait_for(lambda: d.find_element(By.NAME, "rstpen").is_selected(), "RSTP enabled")
        self.wait_for(lambda: d.find_element(By.ID, "rootid").text != "------------", "the root bridge")
        self.screenshot("rstp_settings")

        self.open("/rstp_port.htm")
        row = d.find_element(By.XPATH, '//table[@id="ports"]//tr[td[1]="03"]')
        cells = [c.text for c in row.find_elements(By.TAG_NAME, "td")]
        self.assertTrue(cells[1].endswith("Yes"))
        self.assertTrue(cells[2].isdigit())  # the path cost in use
        self.assertNotEqual(cells[6], "-")
        self.assertTrue(row.find_element(By.NAME, "e3").is_selected())
        self.screenshot("rstp_ports")

        # The priority script refuses a value that is not a multiple of 4096.
        self.open("/rstp.htm")
        field = d.find_element(By.NAME, "rpri")
        field.clear()
        field.send_keys("100")
        d.find_element(By.CSS_SELECTOR, "form[name=rstp] input[type=submit]").click()
        alert = d.switch_to.alert
        self.assertEqual(alert.text, "Priority must be multiples of 4096!")
        alert.accept()

        # RSTP off, MSTP on.
        self.open("/rstp.htm")
        d.find_element(By.NAME, "rstpen").click()
        self.loads_next_page(d.find_element(By.CSS_SELECTOR, "form[name=rstp] input[type=submit]").click,
                             "the RSTP page after turning RSTP off")
        self.wait_for(lambda: not d.find_element(By.NAME, "rstpen").is_selected(), "RSTP disabled")
        self.open("/vlancreate.htm")
        d.find_element(By.NAME, "newid").send_keys("10")
        self.loads_next_page(d.find_element(By.CSS_SELECTOR, "form[name=newvlan] input[type=submit]").click,
                             "the VLAN page after adding VLAN 10")
        self.wait_for(lambda: "<tr><td>10</td>" in d.page_source, "VLAN 10 in the table")
        self.open("/mstp_cfgen.htm")
        d.find_element(By.NAME, "mstpen").click()
        name = d.find_element(By.NAME, "RNAME")
        name.clear()
        name.send_keys("Lab")
        self.loads_next_page(d.find_element(By.CSS_SELECTOR, "form[name=mstp_glb] input[type=submit]").click,
                             "the MSTP page after turning MSTP on")
        self.wait_for(lambda: d.find_element(By.NAME, "mstpen").is_selected(), "MSTP enabled")

        self.open("/mstp_vlan.htm")
        self.loads_next_page(lambda: Select(d.find_element(By.ID, "minst")).select_by_value("1"),
                             "the instance page")
        self.wait_for(lambda: "mstisetv_h.cgi" in d.current_url, "the instance page through its choice handler")
        self.wait_for(lambda: d.find_element(By.ID, "MSTID").is_enabled(), "the new instance's MST ID field")
        mstid = d.find_element(By.ID, "MSTID")
        mstid.clear()
        mstid.send_keys("10")
        d.find_element(By.ID, "VLIST").send_keys("10")
        d.find_element(By.ID, "add").click()
        self.wait_for(lambda: "<tr><td>1</td><td>10</td><td>10, </td></tr>" in d.page_source, "instance 1 with VLAN 10")

        self.open("/mstp_region.htm")
        self.assertIn("Lab", d.find_element(By.ID, "region").text)
        self.screenshot("mstp_region")
        self.open("/mstp_stat.htm")
        self.loads_next_page(lambda: Select(d.find_element(By.ID, "minst")).select_by_value("1"),
                             "the status page of instance 1")
        self.wait_for(lambda: "mstpps_h.cgi" in d.current_url, "the status page of instance 1")
        self.assertEqual(Select(d.find_element(By.ID, "minst")).first_selected_option.text, "1")
        self.screenshot("mstp_status")


if __name__ == "__main__":
    web_browser.main()
