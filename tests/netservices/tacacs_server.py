#!/usr/bin/env python3
"""Test-only TACACS+ server: authentication of ASCII logins (RFC 8907) with
MD5 body obfuscation. Debian has no TACACS+ server package, so the client's
tests run this one in a network namespace.

Listens on every --serve PORT[:MODE] and prints "ready" once it does.
Each connection is one authentication session; what the client sent is
appended to --record as lines "start user=.. port=.. rem=.. flags=..",
"continue flags=..". MODE: getpass-first (no GETUSER), or a fault for the
client's checks: bad-seq, bad-session, big-body, plain, minor-version (the
replies speak version 12.1 to a 12.0 request), trickle (the first reply one
byte every --trickle seconds), silent (no reply at all).
"""
import argparse
import hashlib
import socket
import struct
import sys
import threading
import time

PASS, FAIL, GETUSER, GETPASS = 1, 2, 4, 5


def pad(session_id, key, version, seq, length):
    out, prev = b"", b""
    while len(out) < length:
        prev = hashlib.md5(struct.pack(">I", session_id) + key + bytes([version, seq]) + prev).digest()
        out += prev
    return out[:length]


def crypt(hdr, body, key):
    version, _, seq, _, session_id, _ = hdr
    return bytes(a ^ b for a, b in zip(body, pad(session_id, key, version, seq, len(body))))


def read_exact(conn, n):
    data = b""
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            raise EOFError
        data += chunk
    return data


def read_packet(conn, key):
    hdr = struct.unpack(">BBBBII", read_exact(conn, 12))
    body = read_exact(conn, hdr[5])
    if not hdr[3] & 1:
        body = crypt(hdr, body, key)
    return hdr, body


def send_reply(conn, key, hdr, status, fault, trickle=0.0):
    version, _, seq, _, session_id, _ = hdr
    if fault == "minor-version":
        version = 0xc1
    body = struct.pack(">BBHH", status, 0, 0, 0)
    seq = seq + 1
    if fault == "bad-seq":
        seq += 2
    if fault == "bad-session":
        session_id ^= 0x5A5A5A5A
    flags = 0
    out = (version, 1, seq, flags, session_id, len(body))
    if fault == "plain":
        flags = 1
    else:
        body = crypt(out, body, key)
    length = 70000 if fault == "big-body" else len(body)
    packet = struct.pack(">BBBBII", version, 1, seq, flags, session_id, length) + body
    if fault != "trickle":
        conn.sendall(packet)
        return
    # The attack's pace, not a wait for an outcome: the board decides by its
    # own clock when the login ends, however slowly the bytes come.
    for i in range(len(packet)):
        conn.sendall(packet[i:i + 1])
        time.sleep(trickle)


def session(conn, args, mode, record):
    key = args.key.encode()
    hdr, body = read_packet(conn, key)
    ulen, plen, rlen, dlen = body[4:8]
    fields = body[8:]
    user = fields[:ulen].decode()
    port = fields[ulen:ulen + plen].decode()
    rem = fields[ulen + plen:ulen + plen + rlen].decode()
    record.write(f"start user={user} port={port} rem={rem} flags={hdr[3]}\n")
    record.flush()
    if mode == "silent":
        while conn.recv(4096):
            pass
        return
    want_user = args.user.split(":")[0]
    if mode == "getpass-first":
        user = want_user
    else:
        send_reply(conn, key, hdr, GETUSER, mode, args.trickle)
        hdr, body = read_packet(conn, key)
        record.write(f"continue flags={hdr[3]}\n")
        record.flush()
        n = struct.unpack(">H", body[:2])[0]
        user = body[5:5 + n].decode()
    send_reply(conn, key, hdr, GETPASS, mode if mode != "trickle" else "")
    hdr, body = read_packet(conn, key)
    record.write(f"continue flags={hdr[3]}\n")
    record.flush()
    n = struct.unpack(">H", body[:2])[0]
    password = body[5:5 + n].decode()
    ok = f"{user}:{password}" == args.user
    send_reply(conn, key, hdr, PASS if ok else FAIL, mode if mode != "trickle" else "")


def serve(srv, args, mode):
    while True:
        conn, _ = srv.accept()
        with conn, open(args.record, "a") as record:
            try:
                session(conn, args, mode, record)
            except (EOFError, ConnectionError):
                pass


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--listen", required=True)
    ap.add_argument("--serve", action="append", required=True, help="PORT[:MODE]")
    ap.add_argument("--key", required=True)
    ap.add_argument("--user", required=True, help="name:password")
    ap.add_argument("--record", required=True)
    ap.add_argument("--trickle", type=float, default=0.5, help="seconds between bytes (trickle)")
    args = ap.parse_args()
    threads = []
    for entry in args.serve:
        port, _, mode = entry.partition(":")
        srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        srv.bind((args.listen, int(port)))
        srv.listen(4)
        threads.append(threading.Thread(target=serve, args=(srv, args, mode), daemon=True))
    for t in threads:
        t.start()
    print("ready", flush=True)
    for t in threads:
        t.join()


if __name__ == "__main__":
    sys.exit(main())
