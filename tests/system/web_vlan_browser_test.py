#!/usr/bin/env python3
"""Chromium on the VLAN pages, as a user would: log in, create VLAN 10,
make ports 1-2 tagged and 3 untagged on Ports to VLAN and save; the VLAN
list shows the member cells. Screenshots of the VLAN list, Ports to VLAN and
VLAN to Ports."""
import web_browser


class VlanInBrowser(web_browser.BrowserTest):
    SEED = ["password=sesame"]

    def test_create_vlan_10_and_set_its_ports(self):
        from selenium.webdriver.common.by import By
        d = self.driver
        self.login()

        self.open("/vlancreate.htm")
        d.find_element(By.NAME, "newid").send_keys("10")
        d.find_element(By.CSS_SELECTOR, "form[name=newvlan] input[type=submit]").click()
        self.wait_for(lambda: "<tr><td>10</td>" in d.page_source, "VLAN 10 in the table")

        self.open("/showvlan.cgi?id=10")
        self.wait_for(lambda: "Ports to VLAN" in d.page_source, "Ports to VLAN")
        for port, state in ((1, "2"), (2, "2"), (3, "1")):
            d.find_element(By.CSS_SELECTOR, 'input[name="port%d"][value="%s"]' % (port, state)).click()
        self.screenshot("ports_to_vlan")
        d.find_element(By.CSS_SELECTOR, "form[name=setvlan] input[type=submit]").click()
        self.wait_for(lambda: 'name="vid" value="10"' in d.page_source, "the saved VLAN 10")

        self.open("/vlanlist.htm")
        row = d.find_element(By.XPATH, '//a[@href="showvlan.cgi?port=10"]/ancestor::tr[1]')
        cells = [c.text for c in row.find_elements(By.XPATH, ".//td//td")]
        self.assertEqual(cells, ["01", "02", "03"])
        self.screenshot("vlan_list")

        self.open("/vlantoport.htm")
        self.wait_for(lambda: "VLAN to Ports" in d.page_source, "VLAN to Ports")
        self.screenshot("vlan_to_ports")


if __name__ == "__main__":
    web_browser.main()
