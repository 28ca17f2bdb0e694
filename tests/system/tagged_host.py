#!/usr/bin/env python3
# A tagged host where the kernel has no VLAN sub-interfaces: answers ARP
# and ICMP echo for one address in one VLAN, tagged, on eth0, for a while;
# prints "ready" once it listens.
# Usage: tagged_host.py ADDRESS VID SECONDS
import socket, struct, sys, time
me, vid, secs = socket.inet_aton(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(3))
s.bind(('eth0', 0))
s.setsockopt(263, 8, 1)
s.settimeout(0.2)
mac = s.getsockname()[4]
def csum(b):
    if len(b) % 2: b += b'\0'
    t = sum(struct.unpack('!%dH' % (len(b) // 2), b))
    while t >> 16: t = (t & 0xffff) + (t >> 16)
    return struct.pack('!H', ~t & 0xffff)
def send(dst, et, payload):
    f = dst + mac + struct.pack('!HH', 0x8100, vid) + et + payload
    s.send(f + b'\0' * max(0, 64 - len(f)))
print('ready', flush=True)
end = time.time() + secs
while time.time() < end:
    try:
        d, anc, flags, addr = s.recvmsg(2048, 1024)
    except socket.timeout:
        continue
    if addr[2] == 4:
        continue
    tag = None
    for lvl, typ, a in anc:
        if lvl == 263 and typ == 8 and len(a) >= 20:
            st, _, _, _, _, tci, _ = struct.unpack('IIIHHHH', a[:20])
            if st & 0x10: tag = tci & 0xfff
    if d[12:14] == b'\x81\x00':
        tag, d = struct.unpack('!H', d[14:16])[0] & 0xfff, d[:12] + d[16:]
    if tag != vid:
        continue
    et, p = d[12:14], d[14:]
    if et == b'\x08\x06' and p[6:8] == b'\0\x01' and p[24:28] == me:
        send(d[6:12], et, p[:6] + b'\0\x02' + mac + me + p[8:14])
    elif et == b'\x08\x00' and p[9] == 1 and p[16:20] == me:
        hl = (p[0] & 15) * 4
        tot = struct.unpack('!H', p[2:4])[0]
        icmp = p[hl:tot]
        if icmp[0] != 8: continue
        ip = p[:10] + b'\0\0' + p[16:20] + p[12:16] + p[20:hl]
        ip = ip[:10] + csum(ip) + ip[12:]
        icmp = b'\0\0\0\0' + icmp[4:]
        icmp = icmp[:2] + csum(icmp) + icmp[4:]
        send(d[6:12], et, ip + icmp)
