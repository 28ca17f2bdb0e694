// The lab TAP wired to the stack's device of the same name (see netif.h).
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "platform/eth_drv.h"
#include "platform/kernel.h"
#include "platform/netif.h"
#include "platform/netif_host.h"

namespace {

constexpr size_t kTapFrameMax = 2048;

void tap_reader(int fd, std::string ifname) {
    plat_name_this_thread("lab tap");
    std::vector<uint8_t> buf(kTapFrameMax);
    for (;;) {
        ssize_t n = read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        // The kernel sent a frame on the TAP: it leaves through the device.
        eth_drv_send_frame(eth_drv_find(ifname.c_str()), buf.data(), size_t(n));
    }
}

}  // namespace

bool plat_lab_mode_enter(const char* name, char* error, size_t size) {
    if (!plat_netns_enter(name, error, size)) return false;
    if (plat_lab_tap_attach("eth1", error, size)) return true;
    plat_netns_release();
    return false;
}

bool plat_lab_tap_attach(const char* ifname, char* error, size_t size) {
    const int fd = plat_lab_tap_open(ifname, error, size);
    if (fd < 0) return false;
    eth_drv_set_sink([fd, name = std::string(ifname)](eth_drv_sc* sc, const uint8_t* frame, size_t len) {
        if (sc && sc->dev_name && name == sc->dev_name) {
            ssize_t r = write(fd, frame, len);
            (void)r;  // a full TAP queue drops the frame, as a wire would
        }
    });
    std::thread(tap_reader, fd, std::string(ifname)).detach();
    return true;
}
