// Frames a Linux interface hands a front port: the virtio net header, a
// byte choosing the tag the kernel took off, then the frame, through the
// segmenter and checksum completion (sim/ports/offload.h).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sim/ports/offload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sim::VnetHeader vh;
    if (size < sim::kVnetHeaderLen + 1 || !sim::vnet_header_read(data, sim::kVnetHeaderLen, &vh)) return 0;
    const uint8_t tag_byte = data[sim::kVnetHeaderLen];
    const sim::OffloadTag tag{(tag_byte & 1) != 0, 0x8100, static_cast<uint16_t>(tag_byte << 4)};
    const size_t len = size - sim::kVnetHeaderLen - 1;
    // Exactly the room the caller promises, so any write past it is caught.
    std::vector<uint8_t> f(len + 4);
    if (len) std::memcpy(f.data(), data + sim::kVnetHeaderLen + 1, len);
    struct Seen {
        size_t limit;
        size_t frames = 0;
    } seen{len + 4};
    const size_t n = sim::offload_frames(vh, f.data(), len, f.size(), tag,
                                         [](void* ctx, const uint8_t* frame, size_t flen) {
                                             auto* s = static_cast<Seen*>(ctx);
                                             volatile uint8_t sink = 0;
                                             for (size_t i = 0; i < flen; ++i) sink = sink ^ frame[i];
                                             // A segment is never longer than the frame it came from.
                                             if (flen > s->limit) std::abort();
                                             ++s->frames;
                                         },
                                         &seen);
    if (n != seen.frames) std::abort();
    return 0;
}
