#!/usr/bin/env python3
"""Chromium on the address table and static multicast pages, as a user
would: untick ageing and save (the box posts nothing: ageing off), add a
static address on the form, see it on the reloaded address table, create a
multicast group of ports 1-10 and see its members in the group table.
Screenshots of the address table and the multicast table."""
import web_browser


class AddressTableInBrowser(web_browser.BrowserTest):
    SEED = ["password=sesame"]

    def test_ageing_static_address_and_multicast_group(self):
        from selenium.webdriver.common.by import By
        from selenium.webdriver.support.ui import Select
        d = self.driver
        self.login()

        self.open("/l2dump.cgi")
        box = d.find_element(By.NAME, "aging_en")
        self.assertTrue(box.is_selected())
        box.click()
        d.find_element(By.CSS_SELECTOR, "form[name=aging] input[type=submit]").click()
        self.wait_for(lambda: 'name="aging_time" size="8" maxlength="7" value="0"' in d.page_source,
                      "ageing off after the unticked box")
        self.assertFalse(d.find_element(By.NAME, "aging_en").is_selected())

        self.open("/l2add.htm")
        d.find_element(By.NAME, "mac").send_keys("00-11-22-33-44-55")
        Select(d.find_element(By.NAME, "port")).select_by_visible_text("G1")
        d.find_element(By.CSS_SELECTOR, "input[value='Add Address']").click()
        self.wait_for(lambda: "<td>00-11-22-33-44-55</td><td>G1</td><td>1</td>" in d.page_source,
                      "the static address in the list")

        self.open("/l2dump.htm")
        d.find_element(By.CSS_SELECTOR, "input[value='Reload L2 Table']").click()
        self.wait_for(lambda: "<td>00-11-22-33-44-55</td><td>G1</td><td>1</td><td>static</td>" in d.page_source,
                      "the static address in the address table")
        self.assertEqual(d.find_element(By.NAME, "prev").get_attribute("disabled"), "true")
        self.screenshot("address_table")

        self.open("/stat_mc.htm")
        d.find_element(By.NAME, "stname").send_keys("video")
        mac = d.find_element(By.NAME, "stmac")
        mac.clear()
        mac.send_keys("01:00:5E:01:02:03")
        for box in d.find_elements(By.NAME, "port")[:10]:
            box.click()
        d.find_element(By.CSS_SELECTOR, "input[value='Create..']").click()
        self.wait_for(lambda: "Static Multicast" in d.page_source and "stname" in d.page_source, "the create form again")
        self.open("/stat_mc_tbl.htm")
        self.wait_for(lambda: "<td>1,2,3,4,5,6,7,8,<br>9,10,</td>" in d.page_source.replace("<BR>", "<br>"),
                      "the group's members in the table")
        self.screenshot("multicast_table")


if __name__ == "__main__":
    web_browser.main()
