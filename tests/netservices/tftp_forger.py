#!/usr/bin/env python3
"""Test-only hostile host for TFTP: it watches the link (a packet socket on
--dev) for read and write requests to port 69 and answers each at once from
its own address (--addr), racing the real server: a read gets DATA block 1
holding --data's text, a write an ACK of block 0.

Prints "ready" once it watches. For each request it answers it prints
"forged RRQ|WRQ", then what the client sent back to the forger within 5 s:
"told N" for an ERROR packet with code N, "taken OPCODE" for anything else
(the client took the forger for its server), "ignored" for nothing. Runs
until killed.
"""
import argparse
import socket
import struct
import sys

ETH_P_IP = 0x0800


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dev", required=True)
    ap.add_argument("--addr", required=True)
    ap.add_argument("--data", default="forged\n")
    args = ap.parse_args()
    watch = socket.socket(socket.AF_PACKET, socket.SOCK_DGRAM, socket.htons(ETH_P_IP))
    watch.bind((args.dev, ETH_P_IP))
    out = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    out.bind((args.addr, 0))
    out.settimeout(5)
    print("ready", flush=True)
    while True:
        pkt, meta = watch.recvfrom(2048)
        if meta[2] == socket.PACKET_OUTGOING or len(pkt) < 28 or pkt[9] != 17:
            continue
        ihl = (pkt[0] & 15) * 4
        src = socket.inet_ntoa(pkt[12:16])
        sport, dport = struct.unpack(">HH", pkt[ihl:ihl + 4])
        payload = pkt[ihl + 8:]
        if dport != 69 or len(payload) < 2:
            continue
        opcode = struct.unpack(">H", payload[:2])[0]
        if opcode == 1:
            answer = struct.pack(">HH", 3, 1) + args.data.encode()
        elif opcode == 2:
            answer = struct.pack(">HH", 4, 0)
        else:
            continue
        out.sendto(answer, (src, sport))
        print("forged", "RRQ" if opcode == 1 else "WRQ", flush=True)
        try:
            back, _ = out.recvfrom(2048)
        except socket.timeout:
            print("ignored", flush=True)
            continue
        code = struct.unpack(">H", back[:2])[0]
        if code == 5:
            print("told", struct.unpack(">H", back[2:4])[0], flush=True)
        else:
            print("taken", code, flush=True)


if __name__ == "__main__":
    sys.exit(main())
