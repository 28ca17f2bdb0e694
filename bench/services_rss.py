#!/usr/bin/env python3
"""Resident memory of a board with every service on: the web over HTTP and
HTTPS, telnet, SSH, SNMP, RSTP, LACP, LLDP and IGMP snooping.

Boots a Release switchfw on a new state folder, gives the first password on
the console, switches the services on with configure-mode commands, saves
and boots again (HTTPS takes effect at a start), then has a client of each
kind talk to the board and prints VmRSS and VmHWM after a quiet spell.
Figures come from one run on one machine; never a test.

    python3 bench/services_rss.py [--switchfw PATH] [--quiet-seconds N]
"""
import argparse
import http.client
import os
import pty
import select
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import time
import urllib.request

PASSWORD = "bench1"
COMMANDS = [
    "https enable",
    "ssh enable",
    "snmp functionality enable",
    "snmp group add g1 version 2 access rw",
    "snmp user add u1 group g1 version 2",
    "snmp community add bench group g1 mgmt-ip 127.0.0.1",
    "spanning-tree forceversion 8021w",
    "lldp enable",
    "set igmp enable",
    "link-aggregation addport lag 1 port 1-2",
]


class Console:
    """The board's serial console on a pty."""

    def __init__(self, args):
        self.master, slave = pty.openpty()
        self.proc = subprocess.Popen(args, stdin=slave, stdout=slave, stderr=slave, close_fds=True)
        os.close(slave)
        self.seen = b""

    def expect(self, text, timeout=120):
        want = text.encode()
        deadline = time.monotonic() + timeout
        while want not in self.seen:
            left = deadline - time.monotonic()
            if left <= 0 or self.proc.poll() is not None:
                raise RuntimeError("no %r on the console; last output:\n%s" % (text, self.seen[-600:].decode("latin-1")))
            ready, _, _ = select.select([self.master], [], [], min(left, 1.0))
            if ready:
                try:
                    self.seen += os.read(self.master, 4096)
                except OSError:
                    pass
        at = self.seen.index(want) + len(want)
        before, self.seen = self.seen[:at], self.seen[at:]
        return before.decode("latin-1")

    def send(self, line):
        os.write(self.master, line.encode() + b"\r")

    def login(self, first):
        self.expect("Username: ")
        self.send("admin")
        self.expect("Password: ")
        if first:
            self.send("")
            self.expect("New Password: ")
            self.send(PASSWORD)
            self.expect("Confirm New Password: ")
        self.send(PASSWORD)
        self.expect("COMMAND> ")

    def stop(self):
        self.proc.kill()
        self.proc.wait()
        os.close(self.master)


def rss(pid):
    fields = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            name, _, value = line.partition(":")
            if name in ("VmRSS", "VmHWM"):
                fields[name] = int(value.split()[0]) / 1024.0
    return fields


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser()
    ap.add_argument("--switchfw", default=os.path.join(root, "build-bench", "switchfw"))
    ap.add_argument("--quiet-seconds", type=float, default=30)
    ap.add_argument("--port-offset", type=int, default=31000)
    a = ap.parse_args()
    if not os.path.exists(a.switchfw):
        subprocess.run(["cmake", "-S", root, "-B", os.path.join(root, "build-bench"), "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=Release", "-DSWFW_TESTS=OFF", "-DSWFW_BENCH=ON"], check=True,
                       stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", os.path.join(root, "build-bench"), "--target", "switchfw"], check=True,
                       stdout=subprocess.DEVNULL)
    state = tempfile.mkdtemp(prefix="rssbench")
    off = a.port_offset
    args = [a.switchfw, "--state", state, "--port-offset", str(off)]
    con = None
    try:
        con = Console(args)
        con.login(first=True)
        base = rss(con.proc.pid)
        con.send("enable")
        con.expect("Username: ")
        con.send("admin")
        con.expect("Password: ")
        con.send(PASSWORD)
        con.expect("Switch# ")
        con.send("configuration")
        con.expect("Switch(Config)# ")
        for cmd in COMMANDS:
            con.send(cmd)
            out = con.expect("Switch(Config)# ")
            sys.stdout.write(out.replace("\r", ""))
        con.send("exit")
        con.expect("Switch# ")
        con.send("save")
        con.expect("Switch# ")
        con.stop()

        con = Console(args)
        con.login(first=False)
        # A client of each kind.
        ctx = ssl.create_default_context()
        ctx.check_hostname = False
        ctx.verify_mode = ssl.CERT_NONE
        deadline = time.monotonic() + 60
        while True:
            try:
                urllib.request.urlopen("https://127.0.0.1:%d/login_win.htm" % (off + 443), context=ctx,
                                       timeout=5).read()
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.2)
        plain = http.client.HTTPConnection("127.0.0.1", off + 80, timeout=5)  # only redirects now
        plain.request("GET", "/")
        print("http /:", plain.getresponse().status)
        plain.close()
        for port in (off + 23, off + 22):
            with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
                s.recv(64)
        for _ in range(10):
            snmp = subprocess.run(["snmpget", "-On", "-m", "", "-v2c", "-c", "bench", "-t", "2", "-r", "1",
                                   "udp:127.0.0.1:%d" % (off + 161), "1.3.6.1.2.1.1.3.0"], capture_output=True,
                                  text=True)
            if snmp.returncode == 0:
                break
        print("snmpget:", (snmp.stdout or snmp.stderr).strip())
        after_clients = rss(con.proc.pid)
        time.sleep(a.quiet_seconds)
        quiet = rss(con.proc.pid)
        print("VmRSS after the first login, factory settings: %.1f MB" % base["VmRSS"])
        print("VmRSS with every service on, right after the clients: %.1f MB" % after_clients["VmRSS"])
        print("VmRSS after %.0f s more: %.1f MB (peak VmHWM %.1f MB)" % (a.quiet_seconds, quiet["VmRSS"],
                                                                        quiet["VmHWM"]))
    finally:
        if con and con.proc.poll() is None:
            con.stop()
        shutil.rmtree(state, ignore_errors=True)


if __name__ == "__main__":
    main()
