#!/usr/bin/env python3
"""A hostile DHCP or SNTP server for the lab tests of the board's clients,
run in a station's network namespace (plain sockets of the standard
library).

  dhcp_sntp_peer.py dhcp LOG YIADDR MASK ROUTER LEASE [ACK_YIADDR [ACK_MASK]]
                    [--acks N] [--nak-renewals] [--t1 S] [--t2 S]
      Answers every DISCOVER with an OFFER of YIADDR/MASK (ROUTER "-" for
      none) and every REQUEST with an ACK naming ACK_YIADDR/ACK_MASK (the
      offer's by default; a renewal's REQUEST gets its ciaddr). Server
      identifier: the station's 192.168.1.10. Appends one line per message
      received to LOG: "KIND SECONDS", KIND being "DISCOVER", "REQUEST",
      "RENEW" (a REQUEST with ciaddr set sent to this server alone) or
      "REBIND" (one with ciaddr set sent to everyone), SECONDS the host's
      monotonic clock. Answers go to the broadcast address.
      --acks N: after N acknowledgements the server is silent.
      --nak-renewals: a REQUEST with ciaddr set gets a NAK.
      --t1/--t2 S: options 58 and 59 in every answer.
  dhcp_sntp_peer.py sntp TRANSMIT LOG
      Answers every SNTP request (mode 4, stratum 2) with the NTP seconds
      word TRANSMIT (decimal or 0x...) as receive and transmit time, the
      request's transmit time echoed as originate time; appends a line to
      LOG for each.
"""
import socket
import struct
import sys
import time

SERVER_ID = "192.168.1.10"
IP_PKTINFO = getattr(socket, "IP_PKTINFO", 8)  # Linux's value, missing from some Pythons
COOKIE = b"\x63\x82\x53\x63"


def addr(text):
    return socket.inet_aton(text)


def options(raw):
    """The DHCP options of a BOOTP message as {code: value}."""
    out, i = {}, 0
    while i < len(raw):
        code = raw[i]
        if code == 255:
            break
        if code == 0:
            i += 1
            continue
        if i + 1 >= len(raw):
            break
        n = raw[i + 1]
        out[code] = raw[i + 2:i + 2 + n]
        i += 2 + n
    return out


def dhcp(log, yiaddr, mask, router, lease, ack_yiaddr=None, ack_mask=None, acks=None, nak_renewals=False,
         t1=None, t2=None):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_BINDTODEVICE, b"eth0")
    s.setsockopt(socket.IPPROTO_IP, IP_PKTINFO, 1)
    s.bind(("0.0.0.0", 67))
    acked = 0
    while True:
        msg, anc, _, _ = s.recvmsg(2048, socket.CMSG_SPACE(12))
        when = time.monotonic()
        # struct in_pktinfo: the header's destination address last.
        to = next((socket.inet_ntoa(d[8:12]) for lvl, typ, d in anc
                   if lvl == socket.IPPROTO_IP and typ == IP_PKTINFO), "?")
        if len(msg) < 240 or msg[0] != 1 or msg[236:240] != COOKIE:
            continue
        opts = options(msg[240:])
        kind = opts.get(53, b"\0")[0]
        ciaddr = msg[12:16]
        if kind == 1:
            what, reply_type, your, your_mask = "DISCOVER", 2, yiaddr, mask
        elif kind == 3:
            renewing = ciaddr != b"\0\0\0\0"
            what = ("RENEW" if to == SERVER_ID else "REBIND") if renewing else "REQUEST"
            reply_type = 6 if renewing and nak_renewals else 5
            your = socket.inet_ntoa(ciaddr) if renewing else (ack_yiaddr or yiaddr)
            your_mask = ack_mask or mask
        else:
            continue
        with open(log, "a") as f:
            f.write("%s %.3f\n" % (what, when))
        if acks is not None and acked >= acks:
            continue
        if reply_type == 5:
            acked += 1
        if reply_type == 6:
            your = "0.0.0.0"
        reply = bytearray(240)
        reply[0:4] = b"\x02\x01\x06\x00"
        reply[4:8] = msg[4:8]  # xid
        reply[10:12] = msg[10:12]  # flags
        reply[12:16] = ciaddr
        reply[16:20] = addr(your)
        reply[20:24] = addr(SERVER_ID)
        reply[28:44] = msg[28:44]  # chaddr
        reply[236:240] = COOKIE
        reply += bytes([53, 1, reply_type, 54, 4]) + addr(SERVER_ID)
        if reply_type != 6:
            reply += bytes([1, 4]) + addr(your_mask)
            if router != "-":
                reply += bytes([3, 4]) + addr(router)
            reply += bytes([51, 4]) + struct.pack(">I", int(lease, 0))
            for code, value in ((58, t1), (59, t2)):
                if value is not None:
                    reply += bytes([code, 4]) + struct.pack(">I", int(value))
        reply += b"\xff"
        reply += bytes(max(0, 300 - len(reply)))
        s.sendto(bytes(reply), ("255.255.255.255", 68))


def sntp(transmit, log):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("0.0.0.0", 123))
    t = struct.pack(">II", transmit, 0)
    while True:
        req, peer = s.recvfrom(512)
        if len(req) < 48:
            continue
        rep = bytes([0 << 6 | 4 << 3 | 4, 2, 6, 0xEC]) + bytes(12) + t + req[40:48] + t + t
        s.sendto(rep, peer)
        with open(log, "a") as f:
            f.write("ANSWERED\n")


def main():
    if sys.argv[1] == "dhcp":
        args, flags = [], {}
        rest = iter(sys.argv[2:])
        for a in rest:
            if a == "--nak-renewals":
                flags["nak_renewals"] = True
            elif a.startswith("--"):
                flags[a[2:]] = int(next(rest))
            else:
                args.append(a)
        dhcp(*args, **flags)
    elif sys.argv[1] == "sntp":
        sntp(int(sys.argv[2], 0), sys.argv[3])


if __name__ == "__main__":
    main()
