#!/usr/bin/env python3
"""Packs a firmware program into the upgrade image the boot loader and the
upgrade paths take (core/fwimage.cpp): one gzip member whose header carries
the product's name "QJX-BCM5324" as its file name (offset 10) and the vendor
tag "Dorvix-k7q" as its comment (offset 22), the program deflated, and the
trailer's CRC-32 and length.

    fwimage_pack.py [--strip STRIP] PROGRAM IMAGE

With --strip the program's symbols are left out first (the image must fit
the flash between the boot loader and the settings).
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

NAME = b"QJX-BCM5324"
TAG = b"Dorvix-k7q"
FLASH_SPACE = 0x7E0000 - 0x80000  # from the usual start offset to the settings


def pack(payload: bytes) -> bytes:
    # Magic, deflate, flags FNAME|FCOMMENT, no time, best compression, Unix.
    head = bytes([0x1F, 0x8B, 0x08, 0x18, 0, 0, 0, 0, 0x02, 0x03]) + NAME + b"\0" + TAG + b"\0"
    z = zlib.compressobj(9, zlib.DEFLATED, -15, 9)
    body = z.compress(payload) + z.flush()
    trailer = struct.pack("<II", zlib.crc32(payload) & 0xFFFFFFFF, len(payload) & 0xFFFFFFFF)
    return head + body + trailer


def main(argv):
    strip = None
    if len(argv) >= 2 and argv[0] == "--strip":
        strip, argv = argv[1], argv[2:]
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    program, image = argv
    if strip:
        with tempfile.TemporaryDirectory() as tmp:
            stripped = os.path.join(tmp, "program")
            subprocess.run([strip, "-o", stripped, program], check=True)
            with open(stripped, "rb") as f:
                payload = f.read()
    else:
        with open(program, "rb") as f:
            payload = f.read()
    out = pack(payload)
    if len(out) > FLASH_SPACE:
        sys.stderr.write(f"fwimage_pack.py: the image ({len(out)} bytes) does not fit the flash ({FLASH_SPACE})\n")
        return 1
    # Written beside and renamed, so a cut-off build leaves no half image.
    with open(image + ".new", "wb") as f:
        f.write(out)
    os.replace(image + ".new", image)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
