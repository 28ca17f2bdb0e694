#!/usr/bin/env python3
"""Chromium on the web interface: the home page sends a browser without a
session to the login page; logging in by typing brings the home frameset
back with the menu, whose hidden sections stay hidden and whose entries open
pages with something to use."""
import web_browser

HIDDEN = ["User Account", "MAC Lock", "MLD Snooping", "ACL", "Auto DoS", "Auto VoIP", "Dynamic ARP", "Web Guard"]


class LoginInBrowser(web_browser.BrowserTest):
    SEED = ["password=sesame"]

    def test_login_by_typing_shows_the_menu(self):
        from selenium.webdriver.common.by import By
        d = self.driver
        self.open("/")
        self.wait_for(lambda: d.current_url.endswith("/login_nb_timeout.htm"), "the login page")
        self.screenshot("login")
        # Typed again while a wrong password typed just before keeps this
        # address refused.
        self.login(start="/", form_page="/login_nb_timeout.htm")

        def menu_text():
            self.frame("left", "menu")
            return d.find_element(By.TAG_NAME, "body").text

        self.wait_for(lambda: "Port Settings" in menu_text(), "the menu")
        text = menu_text()
        for shown in ("System", "Change Password", "VLAN", "RAM Logs", "Logout"):
            self.assertIn(shown, text)
        for hidden in HIDDEN:
            self.assertNotIn(hidden, text)
        # The main frame has the session: no login page there.
        self.frame("main")
        self.assertNotIn("login", d.current_url)
        self.screenshot("menu")

    def test_menu_entries_open_pages_with_something_to_use(self):
        from selenium.webdriver.common.by import By
        d = self.driver
        self.login()
        # entry, what its page must offer
        table = [("VLAN", '//a[@href="showvlan.cgi?port=1"]'),
                 ("Restart", '//input[@name="res" and @value="1"]'),
                 ("Factory Defaults", '//input[@name="res" and @value="3"]')]
        for entry, offered in table:
            self.frame("left", "menu")
            d.find_element(By.LINK_TEXT, entry).click()

            def shown():
                self.frame("main")
                return d.find_elements(By.XPATH, offered)
            self.wait_for(shown, "the page of " + entry)
            self.screenshot("menu-" + entry.replace(" ", "-"))

    def test_a_wrong_password_shows_the_error_page(self):
        from selenium.webdriver.common.by import By
        d = self.driver
        self.open("/login_win.htm")
        d.find_element(By.ID, "user").send_keys("admin")
        d.find_element(By.ID, "pass").send_keys("wrong")
        d.find_element(By.ID, "login").click()
        self.wait_for(lambda: "Incorrect username or password!" in d.find_element(By.TAG_NAME, "body").text,
                      "the error page")
        self.assertIn("ERROR", d.find_element(By.TAG_NAME, "body").text)


if __name__ == "__main__":
    web_browser.main()
