#include "sim/boot_loader.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/board.h"
#include "sim/state_dir.h"

namespace sim {
namespace {

constexpr uint32_t kBootArea = 0x20000;
constexpr uint32_t kStep = 0x10000;  // the smaller of the two sector sizes
constexpr uint8_t kMagic[4] = {0x1f, 0x8b, 0x08, 0x18};
constexpr char kName[] = "QJX-BCM5324";
constexpr char kTag[] = "Dorvix-k7q";
// Marks the image a process was started from, so that it does not start
// itself again.
constexpr const char* kBootedEnv = "SWFW_BOOTED_IMAGE";
// Set by the boot loader that executes an image, which has said so: the
// image's own boot loader then says nothing more. A restart of that image
// (a re-flash of the same image, say) finds it gone and says which
// firmware starts.
constexpr const char* kSaidEnv = "SWFW_BOOT_SAID";

void say_starting(size_t at, size_t size, const char* id) {
    std::printf("Boot loader: starting the firmware image at flash offset 0x%zx (%zu bytes, CRC-32 %s)\n", at, size,
                id);
    std::fflush(stdout);
}

bool header_at(const std::string& f, size_t at) {
    return at + 32 <= f.size() && std::memcmp(f.data() + at, kMagic, 4) == 0 &&
           std::memcmp(f.data() + at + 10, kName, sizeof kName) == 0 &&
           std::memcmp(f.data() + at + 22, kTag, sizeof kTag - 1) == 0;
}

// Inflates the member at `at` into `out`; false when it is damaged or cut.
bool inflate_member(const std::string& f, size_t at, std::string* out, uint32_t* crc) {
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(f.data() + at));
    z.avail_in = uInt(f.size() - at);
    char buf[65536];
    int r = Z_OK;
    while (r == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        r = inflate(&z, Z_NO_FLUSH);
        out->append(buf, sizeof buf - z.avail_out);
    }
    size_t end = at + z.total_in;
    inflateEnd(&z);
    if (r != Z_STREAM_END || end < 8) return false;
    const auto* t = reinterpret_cast<const uint8_t*>(f.data() + end - 8);
    *crc = uint32_t(t[0]) | uint32_t(t[1]) << 8 | uint32_t(t[2]) << 16 | uint32_t(t[3]) << 24;
    return true;
}

}  // namespace

void boot_loader_run(const std::string& state_dir, const std::vector<std::string>& argv) {
    // Whatever starts, the console says which: an upgrade cut off before
    // its header sector was written leaves no image, and the board then
    // runs the built-in firmware.
    std::string flash;
    if (std::ifstream in(state_dir + "/flash.bin", std::ios::binary); in)
        flash.assign(std::istreambuf_iterator<char>(in), {});
    size_t at = kBootArea + kStep;
    while (at < flash.size() && !header_at(flash, at)) at += kStep;
    if (at >= flash.size()) {
        std::printf("Boot loader: no valid firmware image in flash; starting the built-in firmware\n");
        return;
    }
    std::string image;
    uint32_t crc = 0;
    if (!inflate_member(flash, at, &image, &crc)) {
        std::printf("Boot loader: no valid firmware image in flash (the image at flash offset 0x%zx is damaged); "
                    "starting the built-in firmware\n",
                    at);
        return;
    }
    char id[16];
    std::snprintf(id, sizeof id, "%08x", crc);
    const char* booted = std::getenv(kBootedEnv);
    if (booted && std::strcmp(booted, id) == 0) {
        if (std::getenv(kSaidEnv) == nullptr) say_starting(at, image.size(), id);
        unsetenv(kSaidEnv);
        return;
    }
    // Written beside and renamed into place: the file may be the program
    // that runs now.
    const std::string path = state_dir + "/boot-image";
    const std::string fresh = path + ".new";
    {
        std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
        out.write(image.data(), std::streamsize(image.size()));
        if (!out) {
            std::printf("Boot loader: cannot unpack the image at flash offset 0x%zx\n", at);
            return;
        }
    }
    if (chmod(fresh.c_str(), 0755) != 0 || std::rename(fresh.c_str(), path.c_str()) != 0) {
        std::printf("Boot loader: cannot unpack the image at flash offset 0x%zx\n", at);
        return;
    }
    say_starting(at, image.size(), id);
    setenv(kBootedEnv, id, 1);
    setenv(kSaidEnv, "1", 1);
    state_dir_prepare_exec();
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    plat_signal_mask_clear();
    execv(path.c_str(), args.data());
    unsetenv(kSaidEnv);
    std::perror("Boot loader: starting the image failed");
}

}  // namespace sim
