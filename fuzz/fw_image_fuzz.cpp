// The checks a received firmware image passes before anything is erased:
// header, size against the space, and the gzip member's trailer.
#include <cstdint>
#include <vector>

#include "core/fwimage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so a read past the image is seen.
    std::vector<uint8_t> image(data, data + size);
    for (uint32_t space : {uint32_t(size), uint32_t(size / 2), 0xffffffffu}) {
        int r = fw_image_check(image.data(), image.size(), space);
        if (r < FW_IMAGE_OK || r > FW_IMAGE_BAD_TRAILER) __builtin_trap();
        if (size > space && r != FW_IMAGE_TOO_BIG) __builtin_trap();
    }
    return 0;
}
