// The SSDP announcements the glue sends beside the library's, on a small
// socket of its own: "ssdp:alive" after each registration and "ssdp:byebye"
// before an address change, with the glue's multicast TTL, each message as
// many times as the packet copies say, 100 ms apart.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "core/sal.h"
#include "netservices/upnp.h"

namespace {

constexpr const char* SSDP_GROUP = "239.255.255.250";
constexpr uint16_t SSDP_PORT = 1900;
constexpr uint32_t COPY_GAP_US = 100000;
constexpr int NOTIFY_MAX = 512;

// The notification types of the device and the USN of each.
struct nt_row {
    const char* nt;
    bool usn_is_udn;  // the USN is the UDN alone, else "UDN::NT"
};
constexpr nt_row NT_ROWS[UPNP_NT_COUNT] = {
    {"upnp:rootdevice", false},
    {UPNP_UDN, true},
    {UPNP_DEVICE_TYPE, false},
    {UPNP_SERVICE_TYPE, false},
};

// Sends the device's NOTIFY messages from `address`; 0 when at least one
// went out, -1 otherwise.
int send_notifies(bool alive, const char* desc_url, const char* address) {
    in_addr local{};
    if (!address || inet_pton(AF_INET, address, &local) != 1) return -1;
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr = local;
    const int ttl = int(std::min<uint32_t>(FL_UPNP_GetTTL(), 255));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(SSDP_PORT);
    inet_pton(AF_INET, SSDP_GROUP, &to.sin_addr);
    int sent = 0;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof from) == 0 &&
        setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) == 0 &&
        setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &local, sizeof local) == 0) {
        const uint32_t copies = FL_UPNP_GetNumPkts();
        for (uint32_t copy = 0; copy < copies; ++copy) {
            if (copy) sal_usleep(COPY_GAP_US);
            for (int i = 0; i < UPNP_NT_COUNT; ++i) {
                char msg[NOTIFY_MAX];
                const int n = upnp_notify_build(msg, i, alive, desc_url, FL_UPNP_GetAdvtExpTime());
                if (n > 0 && sendto(fd, msg, size_t(n), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) == n)
                    ++sent;
            }
        }
    }
    close(fd);
    return sent ? 0 : -1;
}

}  // namespace

int upnp_notify_build(std::span<char> out, int nt_index, bool alive, const char* desc_url, uint32_t max_age) {
    if (nt_index < 0 || nt_index >= UPNP_NT_COUNT || out.empty()) return 0;
    const nt_row& row = NT_ROWS[nt_index];
    char usn[160];
    if (row.usn_is_udn) std::snprintf(usn, sizeof usn, "%s", UPNP_UDN);
    else std::snprintf(usn, sizeof usn, "%s::%s", UPNP_UDN, row.nt);
    int n;
    if (alive) {
        n = std::snprintf(out.data(), out.size(),
                          "NOTIFY * HTTP/1.1\r\nHOST: %s:%u\r\nCACHE-CONTROL: max-age=%u\r\nLOCATION: %s\r\n"
                          "NT: %s\r\nNTS: ssdp:alive\r\nSERVER: eCos/2.0 UPnP/1.0 SW/1.0\r\nUSN: %s\r\n\r\n",
                          SSDP_GROUP, unsigned(SSDP_PORT), unsigned(max_age), desc_url ? desc_url : "", row.nt, usn);
    } else {
        n = std::snprintf(out.data(), out.size(),
                          "NOTIFY * HTTP/1.1\r\nHOST: %s:%u\r\nNT: %s\r\nNTS: ssdp:byebye\r\nUSN: %s\r\n\r\n", SSDP_GROUP,
                          unsigned(SSDP_PORT), row.nt, usn);
    }
    return n > 0 && size_t(n) < out.size() ? n : 0;
}

int upnp_send_alive(const char* desc_url, const char* address) {
    if (!FL_UPNP_GetSendAvt()) return -1;
    return send_notifies(true, desc_url, address);
}

int upnp_send_byebye(int handle, const char* address) {
    if (handle < 0) return UPNP_E_HANDLE;
    return send_notifies(false, nullptr, address);
}
