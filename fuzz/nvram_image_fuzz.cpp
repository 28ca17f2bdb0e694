// The NVRAM region as read back from flash: any bytes may be there.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/nvram.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<uint8_t> image(NVRAM_SPACE);
    std::fill(image.begin(), image.end(), 0);
    size_t n = std::min<size_t>(size, NVRAM_SPACE);
    std::memcpy(image.data(), data, n);
    nvram_image_load(image.data(), static_cast<uint32_t>(n));
    static char all[NVRAM_SPACE];
    nvram_hash_getall(all, sizeof all);
    nvram_hash_free();
    return 0;
}
