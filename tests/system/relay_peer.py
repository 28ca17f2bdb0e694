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
  relay_peer.py request IFACE VID XID TYPE HOPS GIADDR
      sends one broadcast request tagged VID: DHCP message type TYPE (a
      number), the hops count and giaddr given
  relay_peer.py reply IFACE SRCMAC DSTMAC XID
      sends an OFFER as the server 192.168.1.1 would answer the relay
      192.168.1.254 (UDP 67 to 67, untagged), from SRCMAC to DSTMAC, whose
      option 82 names VLAN 20 and port 5
"""
import sys

from scapy.all import BOOTP, DHCP, IP, UDP, Dot1Q, Ether, get_if_hwaddr, raw, sendp, sniff


def capture(iface, path):
    out = open(path, "w", buffering=1)

    def seen(p):
        if UDP in p and p[UDP].sport in (67, 68) and p[UDP].dport in (67, 68):
            out.write(raw(p).hex() + "\n")

    sniff(iface=iface, store=False, prn=seen, started_callback=lambda: out.write("ready\n"))


def request(iface, vid, xid, kind, hops, giaddr):
    mac = get_if_hwaddr(iface)
    chaddr = bytes.fromhex(mac.replace(":", ""))
    frame = (Ether(src=mac, dst="ff:ff:ff:ff:ff:ff") / Dot1Q(vlan=vid) /
             IP(src="0.0.0.0", dst="255.255.255.255") / UDP(sport=68, dport=67) /
             BOOTP(chaddr=chaddr + bytes(10), xid=xid, flags=0x8000, hops=hops, giaddr=giaddr) /
             DHCP(options=[("message-type", kind), "end"]))
    sendp(frame, iface=iface, verbose=False)


def reply(iface, src, dst, xid):
    client = bytes.fromhex("020000000500")
    agent = bytes.fromhex("010600040014010502080006") + client
    frame = (Ether(src=src, dst=dst) / IP(src="192.168.1.1", dst="192.168.1.254") / UDP(sport=67, dport=67) /
             BOOTP(op=2, chaddr=client + bytes(10), xid=xid, yiaddr="192.168.1.77", giaddr="192.168.1.254") /
             DHCP(options=[("message-type", "offer"), ("server_id", "192.168.1.1"), (82, agent), "end"]))
    sendp(frame, iface=iface, verbose=False)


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
    elif sys.argv[1] == "request":
        request(sys.argv[2], int(sys.argv[3]), int(sys.argv[4], 16), int(sys.argv[5]), int(sys.argv[6]), sys.argv[7])
    elif sys.argv[1] == "reply":
        reply(sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5], 16))
    else:
        for arg in sys.argv[4:]:
            xid, _, mark = arg.partition(":")
            discover(sys.argv[2], int(sys.argv[3]), int(xid, 16), mark == "agent")
