#!/usr/bin/env python3
"""A scripted telnet server for the switch's outgoing telnet: on port 23 it
asks for options, sends a sub-negotiation split over three writes and a
greeting, records every byte the switch sends (hex, one line per read) and,
once the user's "ab" and Enter have come, says goodbye and closes. Prints
"ready" once it listens; serves one connection."""
import argparse
import socket
import time


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--record", required=True)
    args = ap.parse_args()
    srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(("0.0.0.0", 23))
    srv.listen(1)
    print("ready", flush=True)
    conn, _ = srv.accept()
    srv.close()
    conn.sendall(b"\xff\xfb\x01\xff\xfd\x18\xff\xfb\x03")
    for piece in (b"\xff\xfa\x18", b"\x01\xff", b"\xf0peer says hi\r\n"):
        time.sleep(0.3)
        conn.sendall(piece)
    got = b""
    conn.settimeout(120)
    with open(args.record, "a") as rec:
        while b"ab\r\x00" not in got:
            data = conn.recv(1024)
            if not data:
                break
            got += data
            rec.write(data.hex() + "\n")
            rec.flush()
    conn.sendall(b"bye\r\n")
    time.sleep(0.3)
    conn.close()


if __name__ == "__main__":
    main()
