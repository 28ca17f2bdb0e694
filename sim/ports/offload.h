// Work a Linux interface leaves to its (virtual) hardware, done before a
// frame enters the switch chip. A packet socket with PACKET_VNET_HDR puts a
// virtio net header ahead of each frame: it tells of a checksum the sender
// left undone (checksum offload), or that the frame is a large TCP or UDP
// frame standing for a run of segments (TSO/GSO, on by default on veths).
// A real link partner finishes both before the wire, so the back end does
// it here: the chip then sees, counts and forwards only frames a wire could
// carry.
#pragma once
#include <cstddef>
#include <cstdint>

namespace sim {

// The header as the socket writes it (host byte order): flags, GSO type,
// header length, GSO size, checksum start and checksum offset.
constexpr size_t kVnetHeaderLen = 10;
struct VnetHeader {
    uint8_t flags = 0;
    uint8_t gso_type = 0;
    uint16_t hdr_len = 0, gso_size = 0, csum_start = 0, csum_offset = 0;
};
constexpr uint8_t kVnetNeedsCsum = 0x01;  // flags: finish the checksum at csum_start/csum_offset
// GSO types; kGsoEcn is a flag on the TCP ones (the first segment carries CWR).
constexpr uint8_t kGsoNone = 0, kGsoTcpV4 = 1, kGsoTcpV6 = 4, kGsoUdpL4 = 5, kGsoEcn = 0x80;

// False when fewer than kVnetHeaderLen bytes are given.
bool vnet_header_read(const uint8_t* p, size_t len, VnetHeader* out);

// The 802.1Q (or other) tag the kernel took off into the frame's metadata:
// it goes back in behind the source address of every frame handed on.
struct OffloadTag {
    bool valid = false;
    uint16_t tpid = 0x8100, tci = 0;
};

// Takes one finished frame (no check sequence).
using OffloadSink = void (*)(void* ctx, const uint8_t* frame, size_t len);

// Segments longer than this (a GSO size beyond any Ethernet MTU the chip
// takes) are not cut: the frame goes on whole, and the chip drops it as
// oversized, as it would the segments.
constexpr size_t kOffloadSegmentMax = 16384;

// Hands `sink` the wire frames that the socket's frame `f` (`len` bytes, as
// the socket gave it: offsets in `vh` count from its first byte) stands
// for, in order, each with `tag` put back. `room` bytes from `f` may be
// written (at least len + 4: the frame is finished in place when it is not
// cut). Answers the number of frames handed on; 0 when the frame is
// dropped: its headers do not hold what the GSO type or checksum offsets
// say, so no sender's hardware could have sent it.
size_t offload_frames(const VnetHeader& vh, uint8_t* f, size_t len, size_t room, const OffloadTag& tag,
                      OffloadSink sink, void* ctx);

}  // namespace sim
