#!/usr/bin/env python3
"""The DHCP client side and the captures of the relay lab, run in a host's
network namespace (python3-scapy; the kernel has no 8021q module, so tagged
frames go through raw sockets).

  relay_peer.py capture IFACE FILE
      writes "ready", then one line per DHCP frame seen on IFACE: its bytes
      in hex, with the 802.1Q tag as it came over the wire
  relay_peer.py discover IFACE VID XID[:agent]...
      sends a broadcast DISCOVER tagged VID from IFACE's MAC for each
      transaction id XID (hex), in order; one marked ":agent" carries a
      forged option 82
"""
import sys

from scapy.all import BOOTP, DHCP, IP, UDP, Dot1Q, Ether, get_if_hwaddr, raw, sendp, sniff


def capture(iface, path):
    out = open(path, "w", buffering=1)

    def seen(p):
        if UDP in p and p[UDP].sport in (67, 68) and p[UDP].dport in (67, 68):
            out.write(raw(p).hex() + "\n")

    sniff(iface=iface, store=False, prn=seen, started_callback=lambda: out.write("ready\n"))


def discover(iface, vid, xid, agent):
    mac = get_if_hwaddr(iface)
    chaddr = bytes.fromhex(mac.replace(":", ""))
    options = [("message-type", "discover")]
    if agent:
        # What a client could forge: a circuit naming another port.
        options.append((82, bytes.fromhex("010600040014011802080006") + chaddr))
    options.append("end")
    frame = (Ether(src=mac, dst="ff:ff:ff:ff:ff:ff") / Dot1Q(vlan=vid) /
             IP(src="0.0.0.0", dst="255.255.255.255") / UDP(sport=68, dport=67) /
             BOOTP(chaddr=chaddr + bytes(10), xid=xid, flags=0x8000) / DHCP(options=options))
    sendp(frame, iface=iface, verbose=False)


if __name__ == "__main__":
    if sys.argv[1] == "capture":
        capture(sys.argv[2], sys.argv[3])
    else:
        for arg in sys.argv[4:]:
            xid, _, mark = arg.partition(":")
            discover(sys.argv[2], int(sys.argv[3]), int(xid, 16), mark == "agent")
