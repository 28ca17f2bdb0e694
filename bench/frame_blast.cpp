// Frame generator and counter for the forwarding benchmark.
//   frame_blast send IFNAME SECONDS   sends broadcast frames of EtherType
//                                     0x88b5 as fast as the socket takes them
//   frame_blast recv IFNAME SECONDS   counts such frames arriving
// Both print the count. Run each inside its host's network namespace.
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: frame_blast send|recv IFNAME SECONDS\n");
        return 2;
    }
    std::string mode = argv[1];
    double secs = std::atof(argv[3]);
    int fd = socket(AF_PACKET, SOCK_RAW, htons(ETH_P_ALL));
    if (fd < 0) {
        std::perror("socket");
        return 1;
    }
    sockaddr_ll sll{};
    sll.sll_family = AF_PACKET;
    sll.sll_protocol = htons(ETH_P_ALL);
    sll.sll_ifindex = static_cast<int>(if_nametoindex(argv[2]));
    if (!sll.sll_ifindex || bind(fd, reinterpret_cast<sockaddr*>(&sll), sizeof sll) < 0) {
        std::perror("bind");
        return 1;
    }
    int buf = 8 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buf, sizeof buf);
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(secs);
    long count = 0;
    if (mode == "send") {
        uint8_t f[60] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x02, 0, 0, 0, 0, 0x01, 0x88, 0xb5};
        constexpr int kBatch = 64;
        mmsghdr msgs[kBatch]{};
        iovec iov{f, sizeof f};
        for (auto& m : msgs) {
            m.msg_hdr.msg_iov = &iov;
            m.msg_hdr.msg_iovlen = 1;
        }
        while (std::chrono::steady_clock::now() < end) {
            int n = sendmmsg(fd, msgs, kBatch, 0);
            if (n > 0) count += n;
        }
    } else {
        std::vector<uint8_t> b(2048);
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            for (;;) {
                ssize_t n = recv(fd, b.data(), b.size(), MSG_DONTWAIT);
                if (n < 0) break;
                if (n >= 14 && b[12] == 0x88 && b[13] == 0xb5) ++count;
            }
        }
    }
    std::printf("%ld\n", count);
    return 0;
}
