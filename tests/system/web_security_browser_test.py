#!/usr/bin/env python3
"""Chromium on the port security, MAC guard and 802.1X pages, as a user
would: a range of ports set to Dynamic through the form and the summary
shown, MAC guard switched on (with its question) and a port guarded, 802.1X
switched on with a port under it, and the RADIUS form's checks before it
posts. Screenshots of the port security, MAC guard, 802.1X, RADIUS and
802.1X statistics pages."""
import web_browser


class SecurityInBrowser(web_browser.BrowserTest):
    SEED = ["password=sesame"]

    def test_port_security_mac_guard_and_dot1x(self):
        from selenium.webdriver.common.by import By
        from selenium.webdriver.support.ui import Select
        d = self.driver
        self.login()

        # Port security: the first port's change reloads the page for it;
        # then ports 3 to 6 Dynamic with 10.
        self.open("/portsecurity.htm")
        self.assertEqual(d.find_element(By.TAG_NAME, "h2").text, "Port Security")
        self.assertFalse(d.find_element(By.NAME, "sanum").is_enabled())
        Select(d.find_element(By.NAME, "port")).select_by_visible_text("3")
        self.wait_for(lambda: Select(d.find_element(By.NAME, "port")).first_selected_option.text == "3"
                      and d.find_element(By.ID, "selport").text == "03", "port 3 chosen")
        self.assertEqual([o.text for o in Select(d.find_element(By.NAME, "port1")).options][0], "3")
        Select(d.find_element(By.NAME, "port1")).select_by_visible_text("6")
        Select(d.find_element(By.NAME, "staticaccept")).select_by_visible_text("Dynamic")
        self.assertTrue(d.find_element(By.NAME, "sanum").is_enabled())
        Select(d.find_element(By.NAME, "sanum")).select_by_visible_text("10")
        d.find_element(By.CSS_SELECTOR, "form[name=secmode] input[type=submit]").click()
        self.wait_for(lambda: d.find_element(By.ID, "tblbtn").get_attribute("value") == "Show Security Tbl"
                      and "Limited Dynamic Lock" in d.page_source, "the page after saving")
        self.assertFalse(d.find_element(By.ID, "locktbl").is_displayed())
        d.find_element(By.ID, "tblbtn").click()
        self.assertEqual(d.find_element(By.ID, "tblbtn").get_attribute("value"), "Hide Security Tbl")
        rows = d.find_elements(By.XPATH, '//table[@id="locktbl"]//tr[td]')
        self.assertEqual(len(rows), 12)
        self.assertEqual([c.text for c in rows[2].find_elements(By.TAG_NAME, "td")][:3],
                         ["03", "Limited Dynamic Lock", "10"])
        # A static address for the selected port through the add form.
        d.find_element(By.CSS_SELECTOR, 'input[value="Add Security MAC"]').click()
        self.wait_for(lambda: "Add Static Security MAC Address" in d.page_source, "the add form")
        mac = d.find_element(By.NAME, "mac")
        mac.clear()
        mac.send_keys("02-00-00-00-33-01")
        d.find_element(By.CSS_SELECTOR, "form[name=addsec] input[type=submit]").click()
        self.wait_for(lambda: "02-00-00-00-33-01" in d.page_source, "the address listed")
        d.find_element(By.ID, "tblbtn").click()
        self.screenshot("port_security")

        # MAC guard: on after the question, then port 3 guarded.
        self.open("/secmac_guard.htm")
        self.assertEqual(len(d.find_elements(By.NAME, "pp")), 0)
        d.find_element(By.ID, "res1").click()
        d.find_element(By.CSS_SELECTOR, "form[name=guardmode] input[type=submit]").click()
        self.assertEqual(self.alert_text(), "Are you sure?")
        self.wait_for(lambda: len(d.find_elements(By.NAME, "pp")) == 26, "the port row while on")
        d.find_elements(By.NAME, "pp")[2].click()
        d.find_element(By.CSS_SELECTOR, 'input[value=" Apply Setting"]').click()
        self.wait_for(lambda: d.find_elements(By.NAME, "pp")[2].is_selected(), "port 3 guarded")
        self.assertFalse(d.find_elements(By.NAME, "pp")[3].is_selected())
        self.assertEqual(d.find_element(By.ID, "maxnum").text, "64")
        d.find_element(By.LINK_TEXT, "ADD").click()
        self.wait_for(lambda: "secmacadd.cgi" in d.page_source, "the add form")
        mac = d.find_element(By.NAME, "mac")
        mac.clear()
        mac.send_keys("02-00-00-00-66-01")
        Select(d.find_element(By.NAME, "port")).select_by_visible_text("3")
        d.find_element(By.CSS_SELECTOR, "form[name=secadd] input[type=submit]").click()
        self.wait_for(lambda: "02-00-00-00-66-01" in d.page_source, "the secure address listed")
        self.screenshot("mac_guard")

        # 802.1X: on with the box alone, then port 1 under 802.1X.
        self.open("/dot1x.htm")
        self.assertEqual(len(d.find_elements(By.ID, "dot1xports")), 0)
        d.find_element(By.NAME, "allen").click()
        d.find_element(By.CSS_SELECTOR, "form[name=f1] input[type=submit]").click()
        self.wait_for(lambda: len(d.find_elements(By.ID, "dot1xports")) == 1, "the port table while on")
        d.find_element(By.NAME, "e1").click()
        self.assertEqual(d.find_element(By.ID, "te1").text, "Enabled")
        d.find_element(By.CSS_SELECTOR, "form[name=f1] input[type=submit]").click()
        self.wait_for(lambda: d.find_element(By.NAME, "e1").is_selected(), "port 1 under 802.1X")
        rows = d.find_elements(By.XPATH, '//table[@id="dot1xports"]//tr[td]')
        self.assertEqual(len(rows), 26)
        self.assertEqual([c.text for c in rows[0].find_elements(By.TAG_NAME, "td")], ["01", "Enabled", "", "N/A"])
        self.assertFalse(d.find_element(By.NAME, "e2").is_selected())
        self.screenshot("dot1x")

        # RADIUS: the form's checks, each with its message, then a save.
        self.open("/radius.htm")
        self.assertEqual(d.find_element(By.NAME, "udp").get_attribute("value"), "1812")

        def fill(octets, udp, key):
            for name, v in zip(("ip1", "ip2", "ip3", "ip4"), octets):
                e = d.find_element(By.NAME, name)
                e.clear()
                e.send_keys(v)
            for name, v in (("udp", udp), ("key", key)):
                e = d.find_element(By.NAME, name)
                e.clear()
                e.send_keys(v)
            d.find_element(By.CSS_SELECTOR, "form[name=f1] input[type=submit]").click()

        for octets, udp, key, message in (
                (("192", "168", "1", "255"), "1812", "secret", "Invalid IP address!"),
                (("192", "168", "1", "20"), "65535", "secret", "Invalid UDP port number!"),
                (("192", "168", "1", "20"), "1812", "", "Empty Shared Secret!")):
            fill(octets, udp, key)
            self.assertEqual(self.alert_text(), message)
        # The field takes 16 characters at most; the script checks as well.
        d.execute_script('document.f1.key.removeAttribute("maxlength")')
        fill(("192", "168", "1", "20"), "1812", "12345678901234567")
        self.assertEqual(self.alert_text(), "Shared Secrect is at most 16 characters!")
        fill(("192", "168", "1", "20"), "1645", "secret")
        self.wait_for(lambda: d.find_element(By.NAME, "ip4").get_attribute("value") == "20", "the saved server")
        self.assertEqual(d.find_element(By.NAME, "udp").get_attribute("value"), "1645")
        self.assertEqual(d.find_element(By.NAME, "key").get_attribute("value"), "")
        self.screenshot("radius")

        self.open("/dot1xstat.htm")
        rows = d.find_elements(By.XPATH, '//table[@id="dot1xstat"]//tr[td]')
        self.assertEqual(len(rows), 26)
        self.assertEqual([c.text for c in rows[1].find_elements(By.TAG_NAME, "td")][4:], ["0", "N/A"])
        self.screenshot("dot1x_statistics")


if __name__ == "__main__":
    web_browser.main()
