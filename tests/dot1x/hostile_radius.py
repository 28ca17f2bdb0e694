#!/usr/bin/env python3
"""Test-only RADIUS server (RFC 2865, EAP over RADIUS of RFC 3579) whose
final answers contradict themselves, for the switch's 802.1X checks.

Listens on --listen ADDR:PORT and prints "ready" once it does. To a
Response/Identity it answers an Access-Challenge with an EAP-MD5 challenge
and a State; to the supplicant's MD5 response (whatever its value) the
final answer of --final CODE:EAP[:PIECES], CODE accept or reject, EAP
success, failure or none, cut into PIECES EAP-Message attributes (default
1). --wrong-id-first sends first an authentic Access-Accept with EAP-Success
for the next Identifier. --junk N sends N datagrams before each answer
that are no answer to the request (taken in turn: an authentic copy from
another UDP port, another Identifier, a copy of the previous answer, a wrong
Response Authenticator, no Message-Authenticator, a zeroed one). Every
answer carries its Message-Authenticator and its Response Authenticator.
One line per packet received goes to stdout.
"""
import argparse
import hashlib
import hmac
import os
import socket
import struct
import sys

ACCEPT, REJECT, CHALLENGE = 2, 3, 11
EAP_MESSAGE, STATE, MESSAGE_AUTHENTICATOR = 79, 24, 80
EAP_REQUEST, EAP_RESPONSE, EAP_SUCCESS, EAP_FAILURE = 1, 2, 3, 4


def attrs_of(packet):
    out, at = [], 20
    while at + 2 <= len(packet) and packet[at + 1] >= 2:
        out.append((packet[at], packet[at + 2:at + packet[at + 1]]))
        at += packet[at + 1]
    return out


def answer(code, ident, request_auth, attrs, secret, ma="good"):
    """ma: good, none (left out) or zero (sixteen zero bytes)."""
    body = b"".join(bytes([t, len(v) + 2]) + v for t, v in attrs)
    if ma != "none":
        body += bytes([MESSAGE_AUTHENTICATOR, 18]) + bytes(16)
    length = 20 + len(body)
    head = struct.pack(">BBH", code, ident, length)
    if ma == "good":
        digest = hmac.new(secret, head + request_auth + body, hashlib.md5).digest()
        body = body[:-16] + digest
    auth = hashlib.md5(head + request_auth + body + secret).digest()
    return head + auth + body


class Junk:
    """Datagrams that are no answer to a request, of every kind in turn."""

    def __init__(self, count, secret, listen_addr):
        self.count, self.secret, self.turn = count, secret, 0
        self.previous = None
        self.other = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.other.bind((listen_addr, 0))

    def send(self, s, peer, code, ident, request_auth, attrs):
        for _ in range(self.count):
            kind = self.turn % 6
            self.turn += 1
            if kind == 0:
                self.other.sendto(answer(code, ident, request_auth, attrs, self.secret), peer)
                continue
            if kind == 1:
                junk = answer(code, (ident + 1) & 0xFF, request_auth, attrs, self.secret)
            elif kind == 2:
                junk = self.previous or answer(code, ident, bytes(16), attrs, self.secret)
            elif kind == 3:
                good = answer(code, ident, request_auth, attrs, self.secret)
                junk = good[:4] + bytes(b ^ 0xFF for b in good[4:20]) + good[20:]
            else:
                junk = answer(code, ident, request_auth, attrs, self.secret, "none" if kind == 4 else "zero")
            s.sendto(junk, peer)

    def answered(self, packet):
        self.previous = packet


def eap_pieces(eap, pieces):
    if pieces <= 1:
        return [(EAP_MESSAGE, eap)]
    cut = [eap[i:i + 1] for i in range(pieces - 1)] + [eap[pieces - 1:]]
    return [(EAP_MESSAGE, c) for c in cut]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--listen", required=True, help="ADDR:PORT")
    ap.add_argument("--secret", required=True)
    ap.add_argument("--final", required=True, help="accept|reject:success|failure|none[:PIECES]")
    ap.add_argument("--wrong-id-first", action="store_true")
    ap.add_argument("--junk", type=int, default=0)
    args = ap.parse_args()
    secret = args.secret.encode()
    parts = args.final.split(":")
    code = ACCEPT if parts[0] == "accept" else REJECT
    eap_code = {"success": EAP_SUCCESS, "failure": EAP_FAILURE, "none": 0}[parts[1]]
    pieces = int(parts[2]) if len(parts) > 2 else 1
    addr, _, port = args.listen.rpartition(":")
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind((addr, int(port)))
    junk = Junk(args.junk, secret, addr)
    print("ready", flush=True)
    while True:
        packet, peer = s.recvfrom(4096)
        if len(packet) < 20 or packet[0] != 1:
            continue
        ident, request_auth = packet[1], packet[4:20]
        eap = b"".join(v for t, v in attrs_of(packet) if t == EAP_MESSAGE)
        if len(eap) < 5 or eap[0] != EAP_RESPONSE:
            continue
        print(f"request id={ident} eap-id={eap[1]} type={eap[4]}", flush=True)
        if eap[4] == 1:  # Identity: an MD5 challenge
            challenge = os.urandom(16)
            req = struct.pack(">BBHBB", EAP_REQUEST, (eap[1] + 1) & 0xFF, 6 + 16, 4, 16) + challenge
            attrs = [(EAP_MESSAGE, req), (STATE, b"st8")]
            junk.send(s, peer, CHALLENGE, ident, request_auth, attrs)
            reply = answer(CHALLENGE, ident, request_auth, attrs, secret)
            s.sendto(reply, peer)
            junk.answered(reply)
            continue
        final = []
        if eap_code:
            final = eap_pieces(struct.pack(">BBH", eap_code, eap[1], 4), pieces)
        if args.wrong_id_first:
            wrong = [(EAP_MESSAGE, struct.pack(">BBH", EAP_SUCCESS, eap[1], 4))]
            s.sendto(answer(ACCEPT, (ident + 1) & 0xFF, request_auth, wrong, secret), peer)
        junk.send(s, peer, code, ident, request_auth, final)
        s.sendto(answer(code, ident, request_auth, final, secret), peer)


if __name__ == "__main__":
    sys.exit(main())
