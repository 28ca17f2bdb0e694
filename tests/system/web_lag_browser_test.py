#!/usr/bin/env python3
"""Chromium on the link aggregation pages, as a user would: LAG 1's member
page (two ports saved, a fifth box refused), the LAG list, the LACP list
and a port's LACP properties with the key check, and the trunk page with
its list editing, its alerts and a trunk saved. Screenshots of the LAG
list, the LAG member page, the LACP list, the LACP port page and the trunk
page."""
import web_browser


class LagInBrowser(web_browser.BrowserTest):
    SEED = ["password=sesame"]

    def test_1_lag_members_and_lacp(self):
        from selenium.webdriver.common.by import By
        d = self.driver
        self.login()
        self.open("/lag.htm")
        rows = d.find_elements(By.XPATH, '//table[@id="lag"]//tr[td]')
        self.assertEqual([r.find_elements(By.TAG_NAME, "td")[0].text for r in rows], ["LAG01", "LAG02", "LAG03"])
        self.assertEqual([c.text for c in rows[0].find_elements(By.TAG_NAME, "td")[1:]], ["N/A", "Down", "--"])

        d.find_element(By.LINK_TEXT, "LAG01").click()
        self.wait_for(lambda: "LAG LAG01" in d.page_source, "LAG 1's member page")
        box = lambda p: d.find_element(By.ID, "e%d" % p)
        self.assertFalse(box(25).is_enabled())  # the gigabit ports are LAG 3's
        self.assertFalse(box(26).is_enabled())
        for p in (3, 4, 5, 6):
            box(p).click()
        box(7).click()
        self.assertEqual(self.alert_text(), "Number of per lag group is 4")
        self.assertFalse(box(7).is_selected())
        box(5).click()
        box(6).click()
        self.screenshot("lag_members")
        d.find_element(By.CSS_SELECTOR, 'input[value=" Save Settings "]').click()
        self.wait_for(lambda: 'id="lag"' in d.page_source, "the LAG list after saving")
        rows = d.find_elements(By.XPATH, '//table[@id="lag"]//tr[td]')
        self.assertEqual(rows[0].find_elements(By.TAG_NAME, "td")[1].text, "3|4|")
        self.screenshot("lag_list")

        # LAG 3's page shows the 10/100 ports disabled, G1 and G2 checked.
        self.open("/lag_lacp.htm?adminkey=3")
        self.wait_for(lambda: "LAG LAG03" in d.page_source, "LAG 3's member page")
        self.assertFalse(box(3).is_enabled())
        self.assertTrue(box(3).is_selected())  # LAG 1 holds it
        self.assertTrue(box(25).is_selected() and box(26).is_selected())

        self.open("/lacp.htm")
        rows = d.find_elements(By.XPATH, '//table[@id="lacp"]//tr[td]')
        self.assertEqual(len(rows), 26)
        self.assertEqual([c.text for c in rows[2].find_elements(By.TAG_NAME, "td")][:4], ["03", "1003", "1", "01"])
        self.assertEqual(rows[2].find_elements(By.TAG_NAME, "td")[4].text, "Port link down or disabled")  # no cable
        self.screenshot("lacp_list")
        d.find_element(By.NAME, "syspri").clear()
        d.find_element(By.NAME, "syspri").send_keys("70000")
        d.find_element(By.CSS_SELECTOR, 'input[value="Save Settings"]').click()
        self.assertEqual(self.alert_text(), "System Priority: 0 - 65535")

        d.find_element(By.LINK_TEXT, "03").click()
        self.wait_for(lambda: "LACP Properties for Port 03" in d.page_source, "port 3's LACP properties")
        self.assertIn("LACP status:", d.page_source)
        self.screenshot("lacp_port")
        d.find_element(By.NAME, "key").clear()
        d.find_element(By.NAME, "key").send_keys("x")
        d.find_element(By.CSS_SELECTOR, 'form[name=f1] input[type=submit]').click()
        self.assertEqual(self.alert_text(), "Admin Key: 0 - 65535")
        d.find_element(By.NAME, "key").clear()
        d.find_element(By.NAME, "key").send_keys("1")
        d.find_element(By.NAME, "pri").clear()
        d.find_element(By.NAME, "pri").send_keys("200")
        d.find_element(By.CSS_SELECTOR, 'form[name=f1] input[type=submit]').click()
        self.wait_for(lambda: 'id="lacp"' in d.page_source, "the LACP list after saving")
        rows = d.find_elements(By.XPATH, '//table[@id="lacp"]//tr[td]')
        self.assertEqual(rows[2].find_elements(By.TAG_NAME, "td")[1].text, "200")

    def test_2_trunk(self):
        from selenium.webdriver.common.by import By
        from selenium.webdriver.support.ui import Select
        d = self.driver
        self.login()
        self.open("/trunk.htm")
        self.wait_for(lambda: "Trunk Setting" in d.page_source, "the trunk page")
        criteria = Select(d.find_element(By.NAME, "criteria"))
        self.assertEqual([o.text for o in criteria.options],
                         ["SA ( Source MAC Address )", "DA ( Destination MAC Address )", "SA + DA"])
        trunk = Select(d.find_element(By.NAME, "trunk_id"))
        port = Select(d.find_element(By.NAME, "port"))
        # The first test's LAG ports run LACP: the port list leaves them out.
        self.assertNotIn("03", [o.text for o in port.options])

        def add(t, p):
            trunk.select_by_visible_text(str(t))
            port.select_by_visible_text(p)
            d.find_element(By.CSS_SELECTOR, 'input[value="Add"]').click()

        add(1, "07")
        add(1, "08")
        add(2, "08")
        self.assertEqual(self.alert_text(), "Port 8 already existed in trunk 1")
        for p in ("09", "10"):
            add(1, p)
        add(1, "11")
        self.assertEqual(self.alert_text(), "Maximal number of ports per trunk is 4")
        add(2, "11")
        d.find_element(By.CSS_SELECTOR, 'input[value=" Apply "]').click()
        self.assertEqual(self.alert_text(), "# of ports at least >= 2 ports per trunk")
        trunk.select_by_visible_text("2")
        port.select_by_visible_text("11")
        d.find_element(By.CSS_SELECTOR, 'input[value=" Del "]').click()
        criteria.select_by_visible_text("DA ( Destination MAC Address )")
        d.find_element(By.CSS_SELECTOR, 'input[value=" Apply "]').click()
        self.wait_for(lambda: "trunk.cgi" in d.current_url and "Trunk Setting" in d.page_source, "the saved trunks")
        self.wait_for(lambda: d.find_element(By.ID, "tg1").text == "7, 8, 9, 10", "trunk 1's members")
        self.assertEqual(Select(d.find_element(By.NAME, "criteria")).first_selected_option.text,
                         "DA ( Destination MAC Address )")
        cells = [c.text for c in d.find_elements(By.XPATH, '//table[@id="trunks"]//tr[td]/td')]
        self.assertEqual(cells[:3], ["Trunk 1", "Static", "7, 8, 9, 10"])
        self.screenshot("trunk")


if __name__ == "__main__":
    web_browser.main()
