// A stored "MLOG" ring (the flash log region read at start-up) is outside
// input: take it over, read every record, then write into it.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/log_ring.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < MLOG_MIN_SIZE || size > 65536) return 0;
    std::vector<uint8_t> buf(data, data + size);
    mlog_ring r;
    mlog_attach(&r, buf.data(), uint32_t(buf.size()));
    uint32_t first = 0, n = mlog_info(&r, &first);
    char text[256];
    for (uint32_t i = 0; i < n; ++i) {
        mlog_record rec{first + i, 0, 0, 0, nullptr};
        mlog_read(&r, &rec, text, sizeof text);
    }
    for (int i = 0; i < 8; ++i) mlog_write(&r, 2, 34, 0, "fuzz record text");
    return 0;
}
