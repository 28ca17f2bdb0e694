#!/usr/bin/env python3
"""Chromium on the firmware and configuration pages, as a user would:
choose a firmware image on the upgrade page and upgrade (the status page
says "Finished" with its length), then choose a configuration file on the
backup and restore page and restore it (the "Restoring Configuration" page
refreshes until the restore has ended, then shows "Finished" and enables
"Continue" after its pause). Screenshots of the firmware, TFTP,
status, configuration and restart/reset pages."""
import os
import random
import shutil
import struct
import tempfile
import zlib

import web_browser


def firmware_image(payload, tag=b"Dorvix-k7q"):
    """A gzip member with the product's header fields."""
    head = bytes([0x1F, 0x8B, 8, 0x18, 0, 0, 0, 0, 0, 3]) + b"QJX-BCM5324\0" + tag + b"\0"
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    body = c.compress(payload) + c.flush()
    return head + body + struct.pack("<II", zlib.crc32(payload) & 0xFFFFFFFF, len(payload) & 0xFFFFFFFF)


class FirmwareConfigInBrowser(web_browser.BrowserTest):
    SEED = ["password=sesame"]

    def goto(self, path):
        """Loads a page into the home page's main frame, as the menu does."""
        self.frame("main")
        self.driver.execute_script("location.href = arguments[0];", path)
        self.wait_for(lambda: self.driver.execute_script("return location.pathname + ' ' + document.readyState")
                      == path + " complete", path)

    def submit_confirmed(self, form):
        from selenium.webdriver.common.by import By
        self.frame("main")
        self.driver.find_element(By.CSS_SELECTOR, "form[name=%s] input[type=submit]" % form).click()
        self.wait_for(lambda: self._alert() is not None, "the confirmation")
        self._alert().accept()

    def _alert(self):
        try:
            return self.driver.switch_to.alert
        except Exception:
            return None

    def test_pages(self):
        from selenium.webdriver.common.by import By
        d = self.driver
        files = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, files, True)
        image = firmware_image(random.Random(7).randbytes(3 * 65536))
        image_path = os.path.join(files, "fw.img")
        with open(image_path, "wb") as f:
            f.write(image)
        config_path = os.path.join(files, "switch.cfg")
        with open(config_path, "w") as f:
            f.write("!\nbridge aging-time 77\n!\nssh enable\n!\n")
        self.login()

        self.goto("/fupgrade.htm")
        d.find_element(By.NAME, "firmware").send_keys(image_path)
        self.screenshot("firmware")
        self.submit_confirmed("upload")
        self.frame("main")
        self.wait_for(lambda: "Firmware Status" in d.page_source, "the status page", timeout=120)
        self.assertEqual(d.find_element(By.ID, "status").text, "Finished", d.page_source)
        self.assertEqual(d.find_element(By.ID, "bytes").text, str(len(image)))
        self.screenshot("status")

        self.goto("/tftpupgrade_k7q.htm")
        self.screenshot("tftp")

        self.goto("/admin_saveconf_k7q.htm")
        d.find_element(By.NAME, "config").send_keys(config_path)
        self.screenshot("configuration")
        self.submit_confirmed("restore")
        self.frame("main")
        self.wait_for(lambda: "Restoring Configuration" in d.page_source, "the restore page")
        # The page refreshes while the restore runs; the outcome stays.
        self.wait_for(lambda: d.find_element(By.NAME, "btnContinue").is_enabled(), "Continue", timeout=60)
        self.assertEqual(d.find_element(By.ID, "status").text, "Finished", d.page_source)
        self.screenshot("restoring")

        self.goto("/reset.htm")
        self.screenshot("reset")


if __name__ == "__main__":
    web_browser.main()
