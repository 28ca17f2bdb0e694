#!/usr/bin/env python3
"""Speed of the web server: a logged-in page with tags (the home menu
"left2.htm", whose 36 sections are loop tags) served to one client at a
time and to 32 clients at once, over HTTP and over HTTPS. Each request is a
new connection, as HTTP/1.0 with "Connection: close" has it. Prints pages
per second and failed requests per run. Never a test.

  python3 bench/web_bench.py --switchfw BUILD/switchfw --seed BUILD/tests/system/web_seed_state [--seconds 5]

Use an optimised switchfw (cmake -DCMAKE_BUILD_TYPE=Release); the seed
program comes from a test build.
"""
import argparse
import http.client
import os
import re
import shutil
import socket
import ssl
import subprocess
import tempfile
import threading
import time
import urllib.parse

PAGE = "/left2.htm"


def free_offset():
    for off in range(30000 + (os.getpid() % 100) * 100, 60000, 100):
        ok = True
        for p in (off + 80, off + 443):
            with socket.socket() as s:
                try:
                    s.bind(("127.0.0.1", p))
                except OSError:
                    ok = False
        if ok:
            return off
    raise RuntimeError("no free ports")


# One client context for every connection (making one reads the system's
# certificate store, far slower than a handshake).
CLIENT_TLS = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
CLIENT_TLS.check_hostname = False
CLIENT_TLS.verify_mode = ssl.CERT_NONE


def connect(port, tls):
    if tls:
        return http.client.HTTPSConnection("127.0.0.1", port, timeout=30, context=CLIENT_TLS)
    return http.client.HTTPConnection("127.0.0.1", port, timeout=30)


def fetch(port, tls, path, cookie=None, body=None):
    c = connect(port, tls)
    headers = {"Cookie": "Switch=" + cookie} if cookie else {}
    if body:
        headers["Content-Type"] = "application/x-www-form-urlencoded"
    c.request("POST" if body else "GET", path, body=body, headers=headers)
    r = c.getresponse()
    data = r.read()
    c.close()
    return r, data


def login(port, tls, vtime):
    body = urllib.parse.urlencode({"user": "admin", "pass": "sesame", "vtime": str(vtime)})
    r, data = fetch(port, tls, "/login.cgi", body=body)
    for _, v in r.getheaders():
        m = re.search(r"Switch=([0-9A-F]{24});", v)
        if m:
            return m.group(1)
    raise RuntimeError("login refused: %d %s %s" % (r.status, r.getheaders(), data[:200]))


def run(port, tls, clients, seconds):
    # One session per client (the server keeps eight).
    cookies = [login(port, tls, 1000 + i) for i in range(min(clients, 8))]
    done, failed = [0] * clients, [0] * clients
    stop = time.monotonic() + seconds

    def worker(i):
        cookie = cookies[i % len(cookies)]
        while time.monotonic() < stop:
            try:
                r, data = fetch(port, tls, PAGE, cookie)
                if r.status == 200 and b"Port Settings" in data:
                    done[i] += 1
                else:
                    failed[i] += 1
            except Exception:
                failed[i] += 1

    start = time.monotonic()
    threads = [threading.Thread(target=worker, args=(i,)) for i in range(clients)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    elapsed = time.monotonic() - start
    return sum(done) / elapsed, sum(failed)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--switchfw", required=True)
    ap.add_argument("--seed", required=True)
    ap.add_argument("--seconds", type=float, default=5)
    args = ap.parse_args()
    print("%-6s %-8s %12s %8s" % ("scheme", "clients", "pages/s", "failed"))
    for tls in (False, True):
        d = tempfile.mkdtemp()
        state = os.path.join(d, "state")
        seed = ["password=sesame"] + (["https=1"] if tls else [])
        subprocess.run([args.seed, state] + seed, check=True, stdout=subprocess.DEVNULL)
        off = free_offset()
        console = open(os.path.join(d, "console.txt"), "wb")
        sw = subprocess.Popen([args.switchfw, "--state", state, "--port-offset", str(off), "--exit-on-reset"],
                              stdin=subprocess.PIPE, stdout=console, stderr=subprocess.STDOUT)
        port = off + (443 if tls else 80)
        try:
            # Up once a login passes: the saved password loads after the
            # server has started.
            for _ in range(600):
                try:
                    login(port, tls, 1000)
                    break
                except (OSError, RuntimeError):
                    time.sleep(0.1)
            else:
                raise RuntimeError("no login: " + open(os.path.join(d, "console.txt"), errors="replace").read()[-2000:])
            for clients in (1, 32):
                rate, failed = run(port, tls, clients, args.seconds)
                print("%-6s %-8d %12.0f %8d" % ("https" if tls else "http", clients, rate, failed), flush=True)
        finally:
            sw.kill()
            sw.wait()
            shutil.rmtree(d, ignore_errors=True)


if __name__ == "__main__":
    main()
