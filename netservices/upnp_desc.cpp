// The UPnP description document "l2devicedesc.xml" on the web port: the
// least of a web server that the device's registration needs (the library
// fetches the document from its URL), HTTP/1.0 with "Connection: close".
// A request for anything else gets no answer, as on the web server.
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/log.h"
#include "core/sal.h"
#include "netservices/upnp.h"
#include "platform/board.h"
#include "platform/sockwait.h"

namespace {

// Answers HTTP requests for the description with one thread that accepts a connection, serves it
// and closes it before taking the next. The first call of upnp_desc_serve_start opens the listener
// and makes that thread, which has no stop. For each connection, serve collects the request head,
// lets upnp_desc_request_match decide, and sends the constant DOCUMENT. The glue's state and lock
// are not consulted, so the document is served whether or not the device runs.
constexpr int SERVER_STACK = 16384;
constexpr int SERVER_PRIO = 100;
constexpr int HEAD_MAX = 1024;
constexpr uint64_t PEER_WAIT_US = 5000000;  // for each read or send of one request

// The device type, UDN and service type repeat UPNP_DEVICE_TYPE, UPNP_UDN and UPNP_SERVICE_TYPE,
// which the SSDP messages send; change both together.
constexpr std::string_view DOCUMENT =
    "<?xml version=\"1.0\"?>\r\n"
    "<root xmlns=\"urn:schemas-upnp-org:device-1-0\">\r\n"
    "<specVersion><major>1</major><minor>0</minor></specVersion>\r\n"
    "<device>\r\n"
    "<deviceType>urn:schemas-upnp-org:device:switchdevice:1</deviceType>\r\n"
    "<friendlyName> Switch </friendlyName>\r\n"
    "<manufacturer>SW</manufacturer>\r\n"
    "<manufacturerURL></manufacturerURL>\r\n"
    "<modelDescription> Switch </modelDescription>\r\n"
    "<modelName>SW</modelName>\r\n"
    "<modelNumber>1.0</modelNumber>\r\n"
    "<modelURL></modelURL>\r\n"
    "<serialNumber>123456789001</serialNumber>\r\n"
    "<UDN>uuid:Upnp-SW-1234567890001</UDN>\r\n"
    "<UPC>1234567890</UPC>\r\n"
    "<serviceList>\r\n"
    "<service>\r\n"
    "<serviceType>urn:schemas-upnp-org:service:switchcontrol:1</serviceType>\r\n"
    "<serviceId>urn:upnp-org:serviceId:switchcontrol1</serviceId>\r\n"
    "<controlURL>/upnp/control/switchcontrol1</controlURL>\r\n"
    "<eventSubURL>/upnp/event/switchcontrol1</eventSubURL>\r\n"
    "<SCPDURL>/swcontrolSCPD.xml</SCPDURL>\r\n"
    "</service>\r\n"
    "</serviceList>\r\n"
    "<presentationURL>/</presentationURL>\r\n"
    "</device>\r\n"
    "</root>\r\n";

// Reads the request head (up to its blank line, bounded) and answers it.
void serve(int fd) {
    uint8_t head[HEAD_MAX];
    size_t got = 0;
    while (got < sizeof head) {
        if (plat_fd_wait(fd, POLLIN, PEER_WAIT_US) <= 0) return;
        const ssize_t r = recv(fd, head + got, sizeof head - got, 0);
        // A peer that has finished sending ends the loop, but what arrived is still matched; a
        // time-out above drops the request instead.
        if (r <= 0) break;
        got += size_t(r);
        // The whole head is searched after each read because the blank line may be split between
        // two reads.
        if (std::string_view(reinterpret_cast<const char*>(head), got).find("\r\n\r\n") != std::string_view::npos) break;
    }
    if (!upnp_desc_request_match(std::span<const uint8_t>(head, got))) return;
    char top[160];
    // The fixed text is 80 characters and a 64-bit size adds at most 20 digits, so n stays below
    // the buffer's 160.
    const int n = std::snprintf(top, sizeof top,
                                "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\nContent-Length: %zu\r\n"
                                "Connection: close\r\n\r\n",
                                DOCUMENT.size());
    if (plat_fd_send_all(fd, top, size_t(n), PEER_WAIT_US))
        plat_fd_send_all(fd, DOCUMENT.data(), DOCUMENT.size(), PEER_WAIT_US);
}

void server_thread(void* arg) {
    const int listener = int(reinterpret_cast<intptr_t>(arg));
    for (;;) {
        const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        serve(fd);
        close(fd);
    }
}

bool start_server() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // The address stays zero, which is INADDR_ANY, so an address change of "eth1" needs no new
    // bind.
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(uint16_t(plat_listen_port(UPNP_WEB_PORT)));
    // The thread comes last, so it accepts only on a listening socket; once made, it owns fd,
    // which is closed here only on failure.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0 || listen(fd, 4) != 0 ||
        sal_thread_create("upnpdesc", SERVER_STACK, SERVER_PRIO, server_thread,
                          reinterpret_cast<void*>(intptr_t(fd))) == SAL_THREAD_ERROR) {
        log_printf(LOG_LEVEL_ERROR, LOG_UPNP, "%s: cannot serve %s on port %d\n", __func__, UPNP_DESC_FILE,
                   plat_listen_port(UPNP_WEB_PORT));
        close(fd);
        return false;
    }
    return true;
}

}  // namespace

bool upnp_desc_serve_start() {
    // Initialised once, even with concurrent callers; later calls return the first result, a
    // failure included.
    static const bool serving = start_server();
    return serving;
}

// "GET /L2DeviceDesc.xml HTTP/1.0" yields the 16-character path "L2DeviceDesc.xml" and matches; an
// added "?x" makes it 18 and fails.
bool upnp_desc_request_match(std::span<const uint8_t> head) {
    const std::string_view req(reinterpret_cast<const char*>(head.data()), head.size());
    const std::string_view line = req.substr(0, req.find("\r\n"));
    constexpr std::string_view GET = "GET /";
    if (line.substr(0, GET.size()) != GET) return false;
    const std::string_view rest = line.substr(GET.size());
    const std::string_view path = rest.substr(0, rest.find(' '));
    const std::string_view file = UPNP_DESC_FILE;
    // Names compare without case, as the web server's URL table does.
    return path.size() == file.size() && strncasecmp(path.data(), file.data(), file.size()) == 0;
}

std::span<const char> upnp_desc_document() { return DOCUMENT; }
