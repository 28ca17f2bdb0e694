"""Browser harness of the web interface's system tests: a switchfw board
booted on seeded settings in default mode, and one headless Chromium per
test file (selenium with chromium-driver) that drives it as a user does.
Screenshots go to the build folder.

A test file:

    import web_browser
    class MyPages(web_browser.BrowserTest):
        SEED = ["password=sesame"]          # web_seed_state settings
        def test_something(self):
            self.open("/")
            ...
    if __name__ == "__main__":
        web_browser.main()

It is run by CTest with --switchfw, --seed and --out (see CMakeLists.txt);
it exits with status 77 (skipped) when Chromium, its driver or selenium is
missing.
"""
import argparse
import http.client
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

ARGS = None
SKIP = 77
CHROMIUM_FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync"]


_HELD_OFFSETS = []


def _hold_offset(off):
    """Holds an offset for the rest of this process with the lock file the
    C++ tests' free_port_offset takes too, so that boards started at the same
    moment by other tests never get the same one."""
    import fcntl
    try:
        f = open("/tmp/swfw-port-offset-%d.lock" % off, "a+")
    except OSError:
        return True
    try:
        fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except OSError:
        f.close()
        return False
    _HELD_OFFSETS.append(f)
    return True


def free_port_offset():
    """An offset whose HTTP and HTTPS ports are free on the loopback now,
    held for this process."""
    start = 20000 + (os.getpid() % 200) * 100
    for off in range(start, 60000, 100):
        ok = True
        for port in (off + 80, off + 443, off + 23, off + 22, off + 161):
            with socket.socket() as s:
                try:
                    s.bind(("127.0.0.1", port))
                except OSError:
                    ok = False
                    break
        if ok and _hold_offset(off):
            return off
    raise RuntimeError("no free port offset")


def until(condition, what, timeout=60):
    """Waits for condition() (the board's answers, never the clock) and
    gives its value. The pause only spaces the tries; the time-out only
    bounds a failure."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("waiting for " + what)
        time.sleep(0.1)


def reset(sock):
    """Closes with a reset instead of an orderly end: the client keeps no
    TIME-WAIT."""
    try:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    except OSError:
        pass
    sock.close()


def unchecked_tls():
    """A TLS client context that takes any certificate."""
    import ssl
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    ctx.check_hostname = False
    ctx.verify_mode = ssl.CERT_NONE
    return ctx


def http_request(port, path, form=None, cookie=None, tls=False, timeout=60, source="127.0.0.1"):
    """One HTTP/1.0 request to the board's web port as a form sends it (a
    POST with `form`, else a GET), with the session cookie when given, over
    TLS (the certificate unchecked) when asked, from the loopback address
    `source`: (status, headers, body)."""
    import http.client
    at = (source, 0)
    if tls:
        c = http.client.HTTPSConnection("127.0.0.1", port, timeout=timeout, source_address=at,
                                        context=unchecked_tls())
    else:
        c = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout, source_address=at)
    headers = {}
    if cookie:
        headers["Cookie"] = "Switch=" + cookie
    if form is not None:
        headers["Content-Type"] = "application/x-www-form-urlencoded"
        c.request("POST", path, body=form, headers=headers)
    else:
        c.request("GET", path, headers=headers)
    r = c.getresponse()
    heads = r.getheaders()
    body = r.read().decode("latin-1")
    c.close()
    return r.status, heads, body


def own_network_namespace(flag):
    """Runs this test file again in a network namespace of its own (the
    environment variable `flag` marks the second run), so the loopback ports
    it uses are its alone; exits as skipped where none can be made."""
    if os.environ.get(flag) != "1":
        if subprocess.run(["unshare", "-n", "true"], stderr=subprocess.DEVNULL).returncode != 0:
            print("skipped: no network namespace")
            sys.exit(SKIP)
        env = dict(os.environ, **{flag: "1"})
        os.execvpe("unshare", ["unshare", "-n", sys.executable] + sys.argv, env)
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    # Clients' own ports above the boards' listening ports: a client that
    # asks a port nobody listens on yet must not be connected to itself.
    with open("/proc/sys/net/ipv4/ip_local_port_range", "w") as f:
        f.write("61000 65000")


class Board:
    """switchfw on a state folder seeded with `seed` settings; it is up once
    its plain port answers `ready_path`."""

    def __init__(self, seed, time_scale=1, extra=(), ready_path="/login_win.htm"):
        self.dir = tempfile.mkdtemp(prefix="webbrowser")
        self.state = os.path.join(self.dir, "state")
        subprocess.run([ARGS.seed, self.state] + list(seed), check=True, stdout=subprocess.DEVNULL)
        self.offset = free_port_offset()
        self.log = open(os.path.join(self.dir, "console.txt"), "wb")
        self.args = [ARGS.switchfw, "--state", self.state, "--exit-on-reset", "--port-offset", str(self.offset),
                     "--time-scale", str(time_scale)] + list(extra)
        self.base = "http://127.0.0.1:%d" % (self.offset + 80)
        self.ready_path = ready_path
        self.start()

    # Printed once the saved settings are loaded: the web server answers a
    # moment before, while the saved access list is not yet in force.
    BOOTED = b"Network interface status:"

    def boots(self):
        with open(os.path.join(self.dir, "console.txt"), "rb") as f:
            return f.read().count(self.BOOTED)

    def start(self):
        before = self.boots()
        self.proc = subprocess.Popen(self.args, stdin=subprocess.PIPE, stdout=self.log, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 60
        while True:
            try:
                urllib.request.urlopen(self.base + self.ready_path, timeout=2).read()
                break
            # The board's ports lie in the ephemeral range: before it listens,
            # a connect can meet itself and read back its own request.
            except (OSError, http.client.HTTPException):
                if time.monotonic() > deadline or self.proc.poll() is not None:
                    raise RuntimeError("the web server of the board does not answer")
                time.sleep(0.1)
        until(lambda: self.boots() > before or self.proc.poll() is not None, "the saved settings loaded", 60)

    def restart(self):
        """Ends the board and boots it again on the same state."""
        self.proc.kill()
        self.proc.wait()
        self.start()

    def stop(self):
        self.proc.kill()
        self.proc.wait()
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)


class BrowserTest(unittest.TestCase):
    """One board and one Chromium for the whole test file."""
    SEED = []
    TIME_SCALE = 1
    BOARD_ARGS = []  # more switchfw arguments (e.g. --port N=IFNAME)

    @classmethod
    def setUpClass(cls):
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        cls.board = Board(cls.SEED, cls.TIME_SCALE, cls.BOARD_ARGS)
        cls.profile = tempfile.mkdtemp(prefix="chromium")
        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which("chromium")
        for flag in CHROMIUM_FLAGS + ["--user-data-dir=" + cls.profile, "--window-size=1280,900"]:
            options.add_argument(flag)
        try:
            cls.driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
        except Exception:
            cls.board.stop()
            shutil.rmtree(cls.profile, ignore_errors=True)
            raise
        cls.driver.set_page_load_timeout(60)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.board.stop()
        shutil.rmtree(cls.profile, ignore_errors=True)

    def open(self, path):
        """Goes to a page by its address. The front page (after the login)
        and its top frame tell the board when they are unloaded that the
        user leaves, and the board then ends the session 10 s after that
        notice unless another page is asked for; the browser sends it only
        once the next page has arrived, so a test that works on that page
        for more than 10 s without a request (a loaded machine) would find
        itself logged out. Going to a page by address here is not leaving:
        the notices are taken off first."""
        self.driver.switch_to.default_content()
        self.driver.execute_script("""
            (function quiet(w) {
                try { w.onunload = null; if (w.document.body) w.document.body.onunload = null; } catch (e) { return; }
                for (var i = 0; i < w.frames.length; i++) quiet(w.frames[i]);
            })(window);""")
        self.driver.get(self.board.base + path)

    def login(self, password="sesame", start="/login_win.htm", form_page="/login_win.htm"):
        """Logs in as admin by typing on the login page `form_page` reached
        from `start` (the seed's password), again while the board still
        refuses it: its server answers before the saved password is loaded,
        and after a refused password it refuses this address for a moment."""
        from selenium.webdriver.common.by import By
        d = self.driver

        def logged_in():
            self.open(start)
            self.wait_for(lambda: d.current_url.endswith(form_page), "the login page")
            d.find_element(By.ID, "user").send_keys("admin")
            d.find_element(By.ID, "pass").send_keys(password)
            d.find_element(By.ID, "login").click()
            self.wait_for(lambda: not d.current_url.endswith(form_page), "the login's answer")
            return "Incorrect username or password!" not in d.page_source
        self.wait_for(logged_in, "the login", timeout=60)
        self.wait_for(lambda: d.current_url == self.board.base + "/", "the home page after the login")

    def alert_text(self):
        """The text of the alert shown, which it then accepts."""
        a = self.driver.switch_to.alert
        text = a.text
        a.accept()
        return text

    def body(self):
        """The text of the page shown."""
        from selenium.webdriver.common.by import By
        return self.driver.find_element(By.TAG_NAME, "body").text

    def wait_for(self, condition, what, timeout=30):
        """Waits until condition() is true (page loads are the browser's)."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                if condition():
                    return
            except Exception:
                pass
            if time.monotonic() > deadline:
                self.screenshot("timeout")
                self.fail("waiting for " + what)
            time.sleep(0.1)

    def loads_next_page(self, action, what, timeout=60):
        """Runs action() (a click or a choice that sends a form or follows a
        link) and waits until the page it leads to has replaced the one
        shown and is loaded whole: the old page may still match what the
        test looks for, and a page whose head has come may lack its body."""
        from selenium.common.exceptions import StaleElementReferenceException
        from selenium.webdriver.common.by import By
        d = self.driver
        old = d.find_element(By.TAG_NAME, "html")

        def replaced():
            try:
                old.tag_name
                return False
            except StaleElementReferenceException:
                return d.execute_script("return document.readyState") == "complete"
        action()
        self.wait_for(replaced, what, timeout)

    def frame(self, *names):
        """Enters the nested frames named, from the top window."""
        self.driver.switch_to.default_content()
        for n in names:
            self.driver.switch_to.frame(n)

    def screenshot(self, name):
        os.makedirs(ARGS.out, exist_ok=True)
        self.driver.switch_to.default_content()
        self.driver.save_screenshot(os.path.join(ARGS.out, "%s-%s.png" % (type(self).__name__, name)))


def board_args(*required):
    """Reads the options of a page test: --switchfw, --seed and the
    `required` others. Sets ARGS; gives (options, unittest's arguments)."""
    global ARGS
    ap = argparse.ArgumentParser()
    for name in ("--switchfw", "--seed") + required:
        ap.add_argument(name, required=True)
    ARGS, rest = ap.parse_known_args()
    # The test command's second pass runs the board users run.
    if os.environ.get("SWFW_SWITCHFW"):
        ARGS.switchfw = os.environ["SWFW_SWITCHFW"]
    return ARGS, [sys.argv[0]] + rest


def run_tests(argv, skip_if_all_skipped=False):
    """Runs the file's tests and exits: 0 or 1, or SKIP when asked and
    every test that ran was skipped (nothing could run here)."""
    result = unittest.main(argv=argv, exit=False, verbosity=2).result
    if skip_if_all_skipped and result.wasSuccessful() and result.testsRun and \
            len(result.skipped) == result.testsRun:
        sys.exit(SKIP)
    sys.exit(0 if result.wasSuccessful() else 1)


def main():
    _, argv = board_args("--out")  # --out: the folder for screenshots
    missing = [t for t in ("chromium", "chromedriver") if not shutil.which(t)]
    try:
        import selenium  # noqa: F401
    except ImportError:
        missing.append("python3-selenium")
    if missing:
        print("skipped: " + ", ".join(missing) + " not installed")
        sys.exit(SKIP)
    run_tests(argv)
