"""A minimal SSH client for tests that pipelines its password guesses: after
the key exchange (curve25519-sha256, aes128-ctr, hmac-sha2-256; the host
key is not checked) it sends the service request and every password
request back to back, without waiting for an answer, as a brute-force tool
does. Needs python3-cryptography.

    with socket.create_connection(("127.0.0.1", port)) as s:
        refused, accepted = PipelinedGuesses(s).run("admin", ["a", "b", "c"])
"""
import hashlib
import hmac
import os
import struct

MSG_SERVICE_REQUEST = 5
MSG_KEXINIT = 20
MSG_NEWKEYS = 21
MSG_KEX_ECDH_INIT = 30
MSG_KEX_ECDH_REPLY = 31
MSG_USERAUTH_REQUEST = 50
MSG_USERAUTH_FAILURE = 51
MSG_USERAUTH_SUCCESS = 52


def sstr(b):
    """An SSH string."""
    if isinstance(b, str):
        b = b.encode()
    return struct.pack(">I", len(b)) + b


def mpint(b):
    """A big-endian unsigned number as an SSH mpint."""
    b = b.lstrip(b"\0")
    if b and b[0] & 0x80:
        b = b"\0" + b
    return sstr(b)


class PipelinedGuesses:
    def __init__(self, sock):
        self.s = sock
        self.buf = b""
        self.seq_out = 0
        self.enc = self.dec = None
        self.mac_out = b""

    def read(self, n):
        while len(self.buf) < n:
            chunk = self.s.recv(65536)
            if not chunk:
                raise ConnectionError("the server closed the connection")
            self.buf += chunk
        out, self.buf = self.buf[:n], self.buf[n:]
        return out

    def packet(self, payload):
        """`payload` as a binary packet, encrypted once the keys are in use."""
        block = 16 if self.enc else 8
        pad = block - (5 + len(payload)) % block
        if pad < 4:
            pad += block
        p = struct.pack(">IB", 1 + len(payload) + pad, pad) + payload + os.urandom(pad)
        if self.enc:
            mac = hmac.new(self.mac_out, struct.pack(">I", self.seq_out) + p, hashlib.sha256).digest()
            p = self.enc.update(p) + mac
        self.seq_out += 1
        return p

    def payload(self):
        """The next packet's payload (its MAC is not checked)."""
        if self.dec:
            first = self.dec.update(self.read(16))
            length = struct.unpack(">I", first[:4])[0]
            p = first + self.dec.update(self.read(length + 4 - 16))
            self.read(32)
        else:
            length = struct.unpack(">I", self.read(4))[0]
            p = struct.pack(">I", length) + self.read(length)
        return p[5:4 + length - p[4]]

    def key_exchange(self):
        from cryptography.hazmat.primitives import serialization
        from cryptography.hazmat.primitives.asymmetric.x25519 import X25519PrivateKey, X25519PublicKey
        from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
        v_c = b"SSH-2.0-pipelined"
        self.s.sendall(v_c + b"\r\n")
        while True:
            line = b""
            while not line.endswith(b"\n"):
                line += self.read(1)
            if line.startswith(b"SSH-"):
                v_s = line.rstrip(b"\r\n")
                break
        names = ["curve25519-sha256,curve25519-sha256@libssh.org", "ssh-ed25519", "aes128-ctr", "aes128-ctr",
                 "hmac-sha2-256", "hmac-sha2-256", "none", "none", "", ""]
        i_c = bytes([MSG_KEXINIT]) + os.urandom(16) + b"".join(sstr(n) for n in names) + b"\0" + b"\0\0\0\0"
        self.s.sendall(self.packet(i_c))
        i_s = self.payload()
        while i_s[0] != MSG_KEXINIT:
            i_s = self.payload()
        key = X25519PrivateKey.generate()
        q_c = key.public_key().public_bytes(serialization.Encoding.Raw, serialization.PublicFormat.Raw)
        self.s.sendall(self.packet(bytes([MSG_KEX_ECDH_INIT]) + sstr(q_c)))
        reply = self.payload()
        if reply[0] != MSG_KEX_ECDH_REPLY:
            raise ConnectionError("no key exchange reply")
        fields, at = [], 1
        for _ in range(3):  # host key, server's public value, signature
            n = struct.unpack(">I", reply[at:at + 4])[0]
            fields.append(reply[at + 4:at + 4 + n])
            at += 4 + n
        k_s, q_s = fields[0], fields[1]
        k = mpint(key.exchange(X25519PublicKey.from_public_bytes(q_s)))
        h = hashlib.sha256(sstr(v_c) + sstr(v_s) + sstr(i_c) + sstr(i_s) + sstr(k_s) + sstr(q_c) + sstr(q_s)
                           + k).digest()
        self.s.sendall(self.packet(bytes([MSG_NEWKEYS])))
        while self.payload()[0] != MSG_NEWKEYS:
            pass

        def derive(letter):
            return hashlib.sha256(k + h + letter + h).digest()  # the first exchange: session id = h
        self.enc = Cipher(algorithms.AES(derive(b"C")[:16]), modes.CTR(derive(b"A")[:16])).encryptor()
        self.dec = Cipher(algorithms.AES(derive(b"D")[:16]), modes.CTR(derive(b"B")[:16])).decryptor()
        self.mac_out = derive(b"E")

    def run(self, user, passwords):
        """Sends every password at once; (refusals read, whether one was
        accepted) once the server accepted one or closed."""
        self.key_exchange()
        out = self.packet(bytes([MSG_SERVICE_REQUEST]) + sstr("ssh-userauth"))
        for p in passwords:
            out += self.packet(bytes([MSG_USERAUTH_REQUEST]) + sstr(user) + sstr("ssh-connection") + sstr("password")
                               + b"\0" + sstr(p))
        self.s.sendall(out)
        refused = 0
        try:
            while True:
                m = self.payload()
                if m[0] == MSG_USERAUTH_FAILURE:
                    refused += 1
                elif m[0] == MSG_USERAUTH_SUCCESS:
                    return refused, True
        except OSError:  # closed, or reset
            pass
        return refused, False
