// Firmware images for tests: a gzip member with the product's header
// fields (name "QJX-BCM5324" at 10, the vendor tag at 22), its CRC-32 and
// length in the trailer.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <string>

namespace testsupport {

// The simulated board's flash: where a blank board's image starts, the size
// of its sectors, and where the settings begin.
constexpr uint32_t kImageOffset = 0x80000;
constexpr uint32_t kSector = 0x10000;
constexpr uint32_t kNvram = 0x7e0000;
constexpr uint32_t kNvramSize = 0x20000;

// The settings' region of a flash file's bytes (empty when it is shorter).
inline std::string nvram_region(const std::string& flash) {
    return flash.size() >= kNvram + kNvramSize ? flash.substr(kNvram, kNvramSize) : std::string();
}

inline std::string firmware_image(const std::string& payload, const std::string& tag = "Dorvix-k7q") {
    std::string out = {'\x1f', '\x8b', '\x08', '\x18', 0, 0, 0, 0, 0, '\x03'};
    out += std::string("QJX-BCM5324") + '\0' + tag + '\0';
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::string body(deflateBound(&z, uLong(payload.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(payload.data()));
    z.avail_in = uInt(payload.size());
    z.next_out = reinterpret_cast<Bytef*>(body.data());
    z.avail_out = uInt(body.size());
    deflate(&z, Z_FINISH);
    body.resize(z.total_out);
    deflateEnd(&z);
    out += body;
    uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(payload.data()), uInt(payload.size())));
    uint32_t len = uint32_t(payload.size());
    for (uint32_t v : {crc, len})
        for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xff);
    return out;
}

}  // namespace testsupport
