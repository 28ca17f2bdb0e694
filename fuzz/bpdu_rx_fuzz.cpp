// Protocol frames as the receive callbacks get them: the BPDU inside a
// frame to the bridge group address (tagged or not) with its decoding and
// re-encoding, and a Slow Protocols frame as the port abstraction layer
// takes its tag out. The first two bytes give the packet length the
// receive path reports.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "protocols/framework/bpdu.h"
#include "protocols/framework/pal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t pkt_len = size_t(data[0]) << 8 | data[1];
    std::vector<uint8_t> frame(data + 2, data + size);

    std::span<const uint8_t> bpdu;
    if (bpdu_frame_extract(frame, &bpdu)) {
        if (bpdu.data() < frame.data() || bpdu.data() + bpdu.size() > frame.data() + frame.size()) std::abort();
        bpdu_fields f;
        if (bpdu_decode(bpdu, &f) != BPDU_DISCARD) {
            // What was accepted encodes again into no more bytes than it came in.
            std::vector<uint8_t> out(size_t(bpdu_length(f)));
            frame_writer w(out.data(), out.size());
            if (!bpdu_encode(f, w) || out.size() > bpdu.size()) std::abort();
        }
    }

    PalFrame pf;
    if (FL_PalParseFrame(frame.data(), frame.size(), pkt_len, &pf)) {
        if (pf.start < frame.data() || pf.start + pf.length > frame.data() + frame.size()) std::abort();
        volatile uint8_t sum = 0;
        for (size_t i = 0; i < pf.length; ++i) sum = uint8_t(sum + pf.start[i]);
    }
    return 0;
}
