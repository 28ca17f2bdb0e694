#!/usr/bin/env python3
"""Chromium on the QoS, bandwidth and storm-control pages, as a user would:
map priority 0 to queue 4 with Change and Save Settings, choose weighted
round robin with weights, set port 3's ingress rate and broadcast storm
control on port 5; each page shows the saved values. Screenshots of the
CoS, queue, bandwidth and storm pages."""
import web_browser


class QosInBrowser(web_browser.BrowserTest):
    SEED = ["password=sesame"]

    def select(self, form, name, value):
        from selenium.webdriver.common.by import By
        from selenium.webdriver.support.ui import Select
        Select(self.driver.find_element(By.CSS_SELECTOR, 'form[name=%s] select[name="%s"]' % (form, name))) \
            .select_by_value(value)

    def goto(self, path):
        """Loads a page into the home page's main frame, as the menu does
        (leaving the home page would end the session after a short grace)."""
        self.frame("main")
        self.driver.execute_script("location.href = arguments[0];", path)
        self.wait_for(lambda: self.driver.execute_script("return location.pathname + ' ' + document.readyState")
                      == path + " complete", path)

    def submit(self, form):
        from selenium.webdriver.common.by import By
        self.driver.find_element(By.CSS_SELECTOR, "form[name=%s] input[type=submit]" % form).click()

    def test_pages(self):
        from selenium.webdriver.common.by import By
        d = self.driver
        self.login()

        # CoS: priority 0 to queue 4 (value 3), the others to queue 1.
        self.goto("/cos.htm")
        for p in range(8):
            self.select("cos_edit", "priority", str(p))
            self.select("cos_edit", "queue", "3" if p == 0 else "0")
            d.find_element(By.NAME, "change").click()
        self.submit("cos")
        self.wait_for(lambda: "var queues = [3,0,0,0,0,0,0,0];" in d.page_source, "the saved map")
        self.assertEqual(d.find_element(By.ID, "q0").text, "4")
        self.assertEqual(d.find_element(By.ID, "q1").text, "1")
        self.screenshot("cos")

        # Queues: weighted round robin enables the weights.
        self.goto("/queue.htm")
        self.select("qos", "sch", "3")
        self.assertTrue(d.find_element(By.NAME, "w0").is_enabled())
        for q, w in enumerate(["1", "2", "4", "8"]):
            self.select("qos", "w%d" % q, w)
        self.submit("qos")
        self.wait_for(lambda: "var weights = [1,2,4,8];" in d.page_source, "the saved weights")
        self.screenshot("queue")

        # Bandwidth: port 3 (chosen through the page's port selection), 1 Mbps in.
        self.goto("/rate.htm")
        self.select("rate", "port", "3")
        self.wait_for(lambda: "var port = 3;" in d.page_source, "port 3 chosen")
        self.select("rate", "ingress", "1024")
        self.submit("rate_save")
        self.wait_for(lambda: 'var ingress = "1024"' in d.page_source, "the saved rate")
        self.screenshot("bandwidth")

        # Storm control: broadcast only, 1 Mbps, on port 5 alone.
        self.goto("/storm.htm")
        self.select("storm", "port", "5")
        self.wait_for(lambda: "var port = 5," in d.page_source, "port 5 chosen")
        # "to" lists the ports from the chosen one upward: port 5 alone.
        self.assertEqual(d.find_element(By.NAME, "port1").get_attribute("value"), "5")
        self.select("storm", "storm_type", "2")
        self.select("storm", "storm_rate", "1024")
        self.submit("storm_save")
        self.wait_for(lambda: 'limit = "1024", type = "2"' in d.page_source, "the saved storm control")
        self.screenshot("storm")


if __name__ == "__main__":
    web_browser.main()
