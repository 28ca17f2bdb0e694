#!/usr/bin/env python3
"""Chromium on the IGMP snooping and DHCP relay pages, as a user would: the
IGMP page's boxes (proxy needs snooping, clearing snooping clears proxy and
querier) and a static router port saved; the relay VLAN list with its
alerts and the relay mode page with its address checks. Screenshots of the
IGMP settings, group and dynamic router pages and of both relay pages."""
import web_browser


class IgmpRelayInBrowser(web_browser.BrowserTest):
    SEED = ["password=sesame"]

    def test_1_igmp_boxes_and_router_port(self):
        from selenium.webdriver.common.by import By
        d = self.driver
        self.login()
        self.open("/igmp.htm")
        self.wait_for(lambda: "Assign Router Ports:" in d.page_source, "the IGMP page")
        box = lambda name: d.find_element(By.NAME, name)
        box("igmp_proxy").click()
        self.assertTrue(box("v").is_selected())  # proxy checks snooping
        box("igmp_querier").click()
        box("v").click()
        self.assertFalse(box("igmp_proxy").is_selected())
        self.assertFalse(box("igmp_querier").is_selected())
        box("v").click()
        box("igmp_querier").click()
        box("r3").click()
        d.find_element(By.CSS_SELECTOR, "form[name=igmpsnoop] input[type=submit]").click()
        self.wait_for(lambda: "igmpsnoop.cgi" in d.current_url and box("r3").is_selected(), "the saved settings")
        self.assertTrue(box("v").is_selected())
        self.assertTrue(box("igmp_querier").is_selected())
        self.assertFalse(box("igmp_proxy").is_selected())
        self.assertFalse(box("r4").is_selected())
        self.assertEqual(len(d.find_elements(By.CSS_SELECTOR, "#routerports tr")), 2)
        self.screenshot("igmp")
        d.find_element(By.CSS_SELECTOR, "input[value='Group Membership']").click()
        self.wait_for(lambda: "Multicast Group Membership:" in d.page_source, "the group page")
        self.screenshot("igmp_groups")
        self.open("/igmp_dynamic_router_port.htm")
        self.wait_for(lambda: "Dynamic Router Port:" in d.page_source, "the dynamic router port page")
        self.screenshot("igmp_dynamic_router_port")

    def test_2_relay_vlans_and_mode(self):
        from selenium.webdriver.common.by import By
        from selenium.webdriver.support.ui import Select
        d = self.driver
        self.login()
        self.open("/vlancreate.htm")
        d.find_element(By.NAME, "newid").send_keys("20")
        d.find_element(By.CSS_SELECTOR, "form[name=newvlan] input[type=submit]").click()
        self.wait_for(lambda: "<tr><td>20</td>" in d.page_source, "VLAN 20 in the table")

        self.open("/dhcp_relay_option.htm")
        vlans = Select(d.find_element(By.NAME, "vlan_interface"))
        add = d.find_element(By.CSS_SELECTOR, "input[value='Add']")
        vlans.select_by_value("1")
        add.click()
        self.assertEqual(self.alert_text(), "Managment vlan can't be added")
        vlans.select_by_value("20")
        add.click()
        add.click()
        self.assertEqual(self.alert_text(), "Has been added!")
        d.find_element(By.CSS_SELECTOR, "input[value='Save Settings']").click()
        self.wait_for(lambda: "setvlan_interface.cgi" in d.current_url, "the saved relay VLANs")
        listed = [o.text for o in Select(d.find_element(By.NAME, "add_vlan_interface")).options]
        self.assertEqual(listed, ["20"])
        self.screenshot("relay_vlans")

        self.open("/dhcp_relay.htm")
        mode = Select(d.find_element(By.NAME, "mode"))
        server = d.find_element(By.NAME, "ip1")
        self.assertFalse(server.is_enabled())  # disabled while the relay is off
        mode.select_by_value("1")
        self.assertTrue(server.is_enabled())
        server.clear()
        submit = d.find_element(By.CSS_SELECTOR, "form[name=dhcp_relay] input[type=submit]")
        submit.click()
        self.assertEqual(self.alert_text(), "Must input one server IP Address!")
        for bad in ("0.1.2.3", "224.1.1.1", "10.1.1.256", "10.1.1"):
            server.clear()
            server.send_keys(bad)
            submit.click()
            self.assertEqual(self.alert_text(), "IP address error!", bad)
        server.clear()
        server.send_keys("192.168.1.1")
        submit.click()
        self.wait_for(lambda: "dhcprelay.cgi" in d.current_url, "the saved relay mode")
        self.assertEqual(Select(d.find_element(By.NAME, "mode")).first_selected_option.text, "Enabled")
        self.assertEqual(d.find_element(By.NAME, "ip1").get_attribute("value"), "192.168.1.1")
        self.screenshot("relay_mode")

        Select(d.find_element(By.NAME, "mode")).select_by_value("0")
        d.find_element(By.CSS_SELECTOR, "form[name=dhcp_relay] input[type=submit]").click()
        self.wait_for(lambda: Select(d.find_element(By.NAME, "mode")).first_selected_option.text == "Disabled",
                      "the relay off")
        self.assertEqual(d.find_element(By.NAME, "ip1").get_attribute("value"), "0.0.0.0")
        self.open("/dhcp_relay_option.htm")
        self.assertEqual(Select(d.find_element(By.NAME, "add_vlan_interface")).options, [])


if __name__ == "__main__":
    web_browser.main()
