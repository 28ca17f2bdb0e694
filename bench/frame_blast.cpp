// Frame generator and counter for the forwarding benchmark.
//   frame_blast send IFNAME SECONDS [BYTES [RATE]]
//       sends frames of EtherType 0x88b5 (BYTES long without check sequence,
//       60 by default) from 02:00:00:00:00:01 as fast as the socket takes
//       them, or RATE frames a second; to the broadcast address, or with
//       DST=02:00:00:00:00:02 in the environment to that (learnt) address
//   frame_blast recv IFNAME SECONDS
//       counts such frames arriving; meanwhile it sends one frame from
//       02:00:00:00:00:02 every 200 ms, so that switches learn where it is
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
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::vector<uint8_t> make_frame(size_t len, bool to_receiver, uint8_t src_last) {
    std::vector<uint8_t> f(len, 0);
    const uint8_t bcast[6] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    const uint8_t rcv[6] = {0x02, 0, 0, 0, 0, 0x02};
    std::memcpy(f.data(), to_receiver ? rcv : bcast, 6);
    const uint8_t src[6] = {0x02, 0, 0, 0, 0, src_last};
    std::memcpy(f.data() + 6, src, 6);
    f[12] = 0x88;
    f[13] = 0xb5;
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: frame_blast send|recv IFNAME SECONDS [BYTES [RATE]]\n");
        return 2;
    }
    std::string mode = argv[1];
    double secs = std::atof(argv[3]);
    size_t bytes = argc > 4 ? static_cast<size_t>(std::atoi(argv[4])) : 60;
    double rate = argc > 5 ? std::atof(argv[5]) : 0;
    if (bytes < 60 || bytes > 1514) {
        std::fprintf(stderr, "frame_blast: BYTES 60-1514\n");
        return 2;
    }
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
    auto start = Clock::now();
    auto end = start + std::chrono::duration<double>(secs);
    long count = 0;
    if (mode == "send") {
        std::vector<uint8_t> f = make_frame(bytes, std::getenv("DST") != nullptr, 0x01);
        constexpr int kBatch = 64;
        mmsghdr msgs[kBatch]{};
        iovec iov{f.data(), f.size()};
        for (auto& m : msgs) {
            m.msg_hdr.msg_iov = &iov;
            m.msg_hdr.msg_iovlen = 1;
        }
        // Paced: small batches, each when the schedule says it is due.
        const int batch = rate > 0 ? 8 : kBatch;
        while (Clock::now() < end) {
            if (rate > 0) {
                auto due = start + std::chrono::duration<double>(static_cast<double>(count) / rate);
                if (due > Clock::now()) std::this_thread::sleep_until(due);
            }
            int n = sendmmsg(fd, msgs, batch, 0);
            if (n > 0) count += n;
        }
    } else {
        std::vector<uint8_t> hello = make_frame(60, false, 0x02);
        // Batches of frames per system call: the counter must not be what
        // limits the rate it measures.
        constexpr int kBatch = 64;
        std::vector<uint8_t> b(kBatch * 2048);
        mmsghdr msgs[kBatch]{};
        iovec iov[kBatch];
        auto next_hello = Clock::now();
        while (Clock::now() < end) {
            if (Clock::now() >= next_hello) {
                (void)send(fd, hello.data(), hello.size(), 0);
                next_hello += std::chrono::milliseconds(200);
            }
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            for (;;) {
                for (int i = 0; i < kBatch; ++i) {
                    iov[i] = iovec{b.data() + i * 2048, 2048};
                    msgs[i].msg_hdr = msghdr{};
                    msgs[i].msg_hdr.msg_iov = &iov[i];
                    msgs[i].msg_hdr.msg_iovlen = 1;
                }
                int got = recvmmsg(fd, msgs, kBatch, MSG_DONTWAIT, nullptr);
                if (got <= 0) break;
                for (int i = 0; i < got; ++i) {
                    const uint8_t* f = b.data() + i * 2048;
                    // Frames from the sender only (not the hellos looping back).
                    if (msgs[i].msg_len >= 14 && f[12] == 0x88 && f[13] == 0xb5 && f[11] == 0x01) ++count;
                }
                if (got < kBatch) break;
            }
        }
    }
    std::printf("%ld\n", count);
    return 0;
}
