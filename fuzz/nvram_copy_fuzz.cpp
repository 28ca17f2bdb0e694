// One copy of the NVRAM region as read back from flash: the record that
// ends its half, then its image; any bytes may be there.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/nvram.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint8_t record[NVRAM_COPY_RECORD_LEN] = {};
    std::memcpy(record, data, std::min<size_t>(size, sizeof record));
    static std::vector<uint8_t> image(NVRAM_SPACE);
    std::fill(image.begin(), image.end(), 0);
    if (size > sizeof record) std::memcpy(image.data(), data + sizeof record, std::min<size_t>(size - sizeof record, NVRAM_SPACE));
    for (bool first : {true, false}) {
        if (nvram_copy_valid(image.data(), first, record)) {
            // What a valid copy gives is loaded like any image.
            nvram_image_load(image.data(), NVRAM_SPACE);
            nvram_hash_free();
        }
    }
    return 0;
}
