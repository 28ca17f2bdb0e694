#!/usr/bin/env python3
"""Test-only TFTP server (RFC 1350) that takes one write and answers the
first data block with 3,000 stale acknowledgements (of block 0) before the
right one: the Sorcerer's Apprentice test of RFC 1123 4.2.3.1.

Listens on --listen ADDR (UDP port 69) and prints "ready". The stale ACKs go
in batches of 100; after each, a second socket (a stranger to the
transfer) sends the client a datagram and waits for its ERROR answer, so the
client has read the batch before. DATA blocks the transfer's socket gets
meanwhile are counted. Then the write goes on normally; at its end the
server prints "copies N" (the DATA packets that came during the flood) and
"bytes N", and exits.
"""
import argparse
import socket
import struct
import sys

BATCHES, PER_BATCH = 30, 100


def ack(block):
    return struct.pack(">HH", 4, block)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--listen", required=True)
    args = ap.parse_args()
    srv = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    srv.bind((args.listen, 69))
    print("ready", flush=True)
    wrq, client = srv.recvfrom(2048)
    if struct.unpack(">H", wrq[:2])[0] != 2:
        print("not a write request", flush=True)
        return 1
    tid = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    tid.bind((args.listen, 0))
    tid.settimeout(60)
    tid.sendto(ack(0), client)
    first = tid.recv(1024)
    data = bytearray(first[4:])
    stranger = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    stranger.bind((args.listen, 0))
    stranger.settimeout(10)
    copies = synced = 0
    for _ in range(BATCHES):
        for _ in range(PER_BATCH):
            tid.sendto(ack(0), client)
        stranger.sendto(ack(1), client)
        try:
            stranger.recv(1024)
            synced += 1
        except socket.timeout:
            pass
        tid.setblocking(False)
        try:
            while True:
                tid.recv(1024)
                copies += 1
        except BlockingIOError:
            pass
        tid.settimeout(60)
    # The write goes on: each block acknowledged, a repeat again.
    block, last = 1, first
    while True:
        tid.sendto(ack(block), client)
        if len(last) < 516:
            break
        last = tid.recv(1024)
        got = struct.unpack(">H", last[2:4])[0]
        if got == (block + 1) & 0xFFFF:
            block = got
            data += last[4:]
    print(f"synced {synced}", flush=True)
    print(f"copies {copies}", flush=True)
    print(f"bytes {len(data)}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
