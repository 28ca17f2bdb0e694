// TFTP client: transfers against tftpd-hpa on a peer host, and the
// protocol's corner cases against a scripted server in the test.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <set>

#include "netservices/tftp.h"
#include "platform/clock.h"
#include "tests/netservices/peer_net.h"

namespace {

sockaddr_in addr_of(const char* ip, uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    inet_pton(AF_INET, ip, &sa.sin_addr);
    return sa;
}

std::vector<uint8_t> pattern(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 7 + i / 256);
    return v;
}

class TftpServer : public nettest::TftpPeerNet {
protected:
    void TearDown() override {
        TftpPeerNet::TearDown();
        plat_clock_set_scale(1);
    }
};

TEST_F(TftpServer, PutAndGetAroundTheBlockSize) {
    const sockaddr_in server = addr_of(nettest::PEER_ADDR, 69);
    for (size_t size : {size_t(0), size_t(511), size_t(512), size_t(1024)}) {
        const std::string name = "f" + std::to_string(size);
        const std::vector<uint8_t> data = pattern(size);
        int error = -1;
        EXPECT_EQ(tftp_put(name.c_str(), &server, data.data(), int(size), 1, &error), int(size)) << size;
        EXPECT_EQ(error, TFTP_E_NONE);
        std::ifstream f(dir_ + "/" + name, std::ios::binary);
        EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {}), data) << size;
        std::vector<uint8_t> back(2048, 0xee);
        EXPECT_EQ(tftp_get(name.c_str(), &server, back.data(), int(back.size()), 1, &error), int(size)) << size;
        EXPECT_EQ(error, TFTP_E_NONE);
        back.resize(size);
        EXPECT_EQ(back, data) << size;
    }
    struct Case {
        const char* file;
        int capacity;
        int error;
        const char* cause;  // as the user reads it
    };
    const Case failures[] = {{"f1024", 1000, TFTP_E_TOO_BIG, "The file is too large."},
                             {"f1024", 1024, TFTP_E_NONE, ""},
                             {"missing", 2048, TFTP_E_SERVER, "The TFTP server answered: File not found."}};
    for (const Case& c : failures) {
        std::vector<uint8_t> buf(size_t(c.capacity));
        int error = -1;
        tftp_report report{};
        int got = tftp_get(c.file, &server, buf.data(), c.capacity, 1, &error, &report);
        EXPECT_EQ(error, c.error) << c.file << " " << c.capacity;
        EXPECT_EQ(got, c.error ? -1 : 1024) << c.file << " " << c.capacity;
        char cause[192];
        tftp_error_text(error, &report, cause, sizeof cause);
        EXPECT_STREQ(cause, c.cause) << c.file << " " << c.capacity;
    }
}

TEST_F(TftpServer, NoServerTimesOut) {
    plat_clock_set_scale(200);
    const sockaddr_in nobody = addr_of(nettest::PEER_ADDR, 6969);  // no one listens there
    uint8_t buf[16] = {};
    int error = -1;
    EXPECT_EQ(tftp_get("f", &nobody, buf, sizeof buf, 1, &error), -1);
    EXPECT_EQ(error, TFTP_E_TIMEOUT);
    EXPECT_EQ(tftp_put("f", &nobody, buf, sizeof buf, 1, &error), -1);
    EXPECT_EQ(error, TFTP_E_TIMEOUT);
}

// A host on the link that watches for requests and answers each before the
// real server can (tftp_forger.py): its first block or acknowledgement is
// refused with ERROR 5, and the file read or written is the server's.
TEST_F(TftpServer, AHostRacingTheServerIsToldOffAndTheServersFileMoves) {
    const char* forger_addr = "10.231.0.3";
    ASSERT_EQ(host_.host_ip(std::string("addr add ") + forger_addr + "/24 dev eth0"), 0);
    auto forger = start_peer("/usr/bin/python3 " + nettest::script_dir() + "/tftp_forger.py --dev eth0 --addr " +
                                 forger_addr + " --data 'hostname forged'",
                             "ready");
    const sockaddr_in server = addr_of(nettest::PEER_ADDR, 69);
    const std::vector<uint8_t> real = pattern(700);
    {
        std::ofstream f(peer_file("real.cfg"), std::ios::binary);
        f.write(reinterpret_cast<const char*>(real.data()), std::streamsize(real.size()));
    }
    std::vector<uint8_t> back(2048, 0);
    int error = -1;
    EXPECT_EQ(tftp_get("real.cfg", &server, back.data(), int(back.size()), 1, &error), int(real.size()));
    EXPECT_EQ(error, TFTP_E_NONE);
    back.resize(real.size());
    EXPECT_EQ(back, real);
    EXPECT_EQ(tftp_put("up.cfg", &server, real.data(), int(real.size()), 1, &error), int(real.size()));
    EXPECT_EQ(error, TFTP_E_NONE);
    std::ifstream f(peer_file("up.cfg"), std::ios::binary);
    EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {}), real);
    ASSERT_TRUE(forger->expect("forged WRQ\ntold 5\n", 30000)) << forger->output();
    const std::string said = forger->output();
    EXPECT_NE(said.find("forged RRQ\ntold 5\n"), std::string::npos) << said;
    EXPECT_EQ(said.find("taken"), std::string::npos) << said;
}

// A UDP socket on the loopback of the test's namespace playing a server.
struct UdpEnd {
    int fd = -1;
    sockaddr_in addr{};
    explicit UdpEnd(const char* ip = "127.0.0.1") {
        fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        addr = addr_of(ip, 0);
        bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t l = sizeof addr;
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &l);
    }
    ~UdpEnd() { close(fd); }
    // The next datagram (empty when none came within 10 s).
    std::vector<uint8_t> recv(sockaddr_in* from = nullptr) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10000) != 1) return {};
        std::vector<uint8_t> b(700);
        sockaddr_in f{};
        socklen_t l = sizeof f;
        ssize_t n = recvfrom(fd, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&f), &l);
        b.resize(n > 0 ? size_t(n) : 0);
        if (from) *from = f;
        return b;
    }
    void send(const sockaddr_in& to, const std::vector<uint8_t>& b) {
        sendto(fd, b.data(), b.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
};

std::vector<uint8_t> data_pkt(uint16_t block, size_t n, uint8_t fill = 'a') {
    std::vector<uint8_t> p{0, 3, uint8_t(block >> 8), uint8_t(block)};
    p.insert(p.end(), n, fill);
    return p;
}
std::vector<uint8_t> ack_pkt(uint16_t block) { return {0, 4, uint8_t(block >> 8), uint8_t(block)}; }

class TftpScript : public ::testing::Test {
protected:
    void SetUp() override {
        if (unshare(CLONE_NEWNET) != 0) GTEST_SKIP() << "needs a network namespace";
        ASSERT_EQ(nstest::sh(nstest::find_ip() + " link set lo up"), 0);
        server_ = std::make_unique<UdpEnd>();  // in the new namespace
        tftp_reset();  // earlier writes of this process moved the port on
    }
    // Starts a read into a 2,048-byte buffer; the future gives the total.
    std::future<int> get() {
        return std::async(std::launch::async, [this] {
            return tftp_get("file", &server_->addr, buf_, sizeof buf_, 1, &error_);
        });
    }
    std::future<int> put(const std::vector<uint8_t>& data) {
        return std::async(std::launch::async, [this, data] {
            return tftp_put("file", &server_->addr, data.data(), int(data.size()), 1, &error_);
        });
    }
    std::unique_ptr<UdpEnd> server_;
    uint8_t buf_[2048] = {};
    int error_ = -1;
};

TEST_F(TftpScript, WritesCountTheirLocalPortUpFrom7800) {
    for (uint16_t want : {uint16_t(7800), uint16_t(7801)}) {
        std::future<int> done = put({1, 2, 3});
        sockaddr_in client{};
        std::vector<uint8_t> wrq = server_->recv(&client);
        ASSERT_GE(wrq.size(), 2u);
        EXPECT_EQ(wrq[1], TFTP_WRQ);
        EXPECT_EQ(ntohs(client.sin_port), want);
        server_->send(client, {0, 5, 0, 2, 'n', 'o', 0});
        EXPECT_EQ(done.get(), -1);
        EXPECT_EQ(error_, TFTP_E_SERVER);
    }
}

TEST_F(TftpScript, WritesAtOnceTakeOnePortEach) {
    int errors[2] = {-1, -1};
    const uint8_t data[3] = {1, 2, 3};
    auto write = [&](int i) {
        return std::async(std::launch::async, [&, i] { return tftp_put("file", &server_->addr, data, 3, 1, &errors[i]); });
    };
    std::future<int> first = write(0), second = write(1);
    std::set<uint16_t> ports;
    for (int i = 0; i < 2; ++i) {
        sockaddr_in client{};
        ASSERT_GE(server_->recv(&client).size(), 2u);
        ports.insert(ntohs(client.sin_port));
        server_->send(client, {0, 5, 0, 2, 'n', 'o', 0});
    }
    EXPECT_EQ(first.get(), -1);
    EXPECT_EQ(second.get(), -1);
    EXPECT_EQ(ports, (std::set<uint16_t>{7800, 7801}));
    EXPECT_EQ(errors[0], TFTP_E_SERVER);
    EXPECT_EQ(errors[1], TFTP_E_SERVER);
}

TEST_F(TftpScript, StrangerIsToldOffAndIgnored) {
    std::future<int> done = get();
    sockaddr_in client{};
    std::vector<uint8_t> rrq = server_->recv(&client);
    const std::vector<uint8_t> want_rrq{0, 1, 'f', 'i', 'l', 'e', 0, 'o', 'c', 't', 'e', 't', 0};
    EXPECT_EQ(rrq, want_rrq);
    server_->send(client, data_pkt(1, 512));
    EXPECT_EQ(server_->recv(), ack_pkt(1));
    UdpEnd stranger;
    stranger.send(client, data_pkt(2, 100, 'x'));
    std::vector<uint8_t> told = stranger.recv();
    ASSERT_GE(told.size(), 4u);
    EXPECT_EQ(std::vector<uint8_t>(told.begin(), told.begin() + 4), (std::vector<uint8_t>{0, 5, 0, 5}));
    server_->send(client, data_pkt(2, 3, 'b'));
    EXPECT_EQ(server_->recv(), ack_pkt(2));
    EXPECT_EQ(done.get(), 515);
    EXPECT_EQ(buf_[511], 'a');
    EXPECT_EQ(buf_[512], 'b');
}

// The first answer must come from the server's address: a stranger that
// answers first (another 127/8 address) is told off and changes nothing;
// the server's own answer, from a port of its choice, fixes the transfer.
TEST_F(TftpScript, AStrangerAnsweringBeforeTheServerIsToldOff) {
    for (bool write : {false, true}) {
        const std::vector<uint8_t> data(3, 'w');
        std::future<int> done = write ? put(data) : get();
        sockaddr_in client{};
        ASSERT_GE(server_->recv(&client).size(), 2u) << write;
        UdpEnd stranger("127.0.0.2");
        stranger.send(client, write ? ack_pkt(0) : data_pkt(1, 10, 'x'));
        std::vector<uint8_t> told = stranger.recv();
        ASSERT_GE(told.size(), 4u) << write;
        EXPECT_EQ(std::vector<uint8_t>(told.begin(), told.begin() + 4), (std::vector<uint8_t>{0, 5, 0, 5})) << write;
        UdpEnd transfer;  // the server's own answer comes from another port
        if (write) {
            transfer.send(client, ack_pkt(0));
            EXPECT_EQ(transfer.recv(), (std::vector<uint8_t>{0, 3, 0, 1, 'w', 'w', 'w'}));
            transfer.send(client, ack_pkt(1));
            EXPECT_EQ(done.get(), 3);
        } else {
            transfer.send(client, data_pkt(1, 5, 'b'));
            EXPECT_EQ(transfer.recv(), ack_pkt(1));
            EXPECT_EQ(done.get(), 5);
            EXPECT_EQ(buf_[0], 'b');
        }
        EXPECT_EQ(error_, TFTP_E_NONE) << write;
    }
}

// A server that answers with the wrong block number: a block ahead of the
// one due ends the transfer at once, and a wrong block repeated until the
// waits run out is named too, instead of a server that does not answer.
TEST_F(TftpScript, WrongBlockNumbersAreNamed) {
    plat_clock_set_scale(200);
    using packet = std::vector<uint8_t>;
    struct Case {
        const char* what;
        bool write;
        std::function<packet(int n)> answer;  // to the n-th packet received (1, 2, ...)
        int error;
        const char* cause;
    };
    const Case cases[] = {
        {"a read jumps ahead", false, [](int n) { return n == 1 ? data_pkt(1, 512) : data_pkt(5, 512); },
         TFTP_E_UNEXPECTED, "The TFTP server sent block #5 where block #2 was expected."},
        {"a write acknowledged ahead", true, [](int n) { return n == 1 ? ack_pkt(0) : ack_pkt(7); },
         TFTP_E_UNEXPECTED, "The TFTP server acknowledged block #7 where block #1 was sent."},
        {"a read sent back to an old block", false,
         [](int n) { return n <= 2 ? data_pkt(uint16_t(n), 512) : data_pkt(1, 512); }, TFTP_E_TIMEOUT,
         "The TFTP server sent block #1 where block #3 was expected."},
        {"a write silent after its first block", true, [](int n) { return n == 1 ? ack_pkt(0) : packet{}; },
         TFTP_E_TIMEOUT, "The TFTP server does not answer."},
    };
    for (const Case& c : cases) {
        tftp_report report{};
        const packet data(600, 'w');
        std::future<int> done = std::async(std::launch::async, [&] {
            return c.write ? tftp_put("file", &server_->addr, data.data(), int(data.size()), 1, &error_, &report)
                           : tftp_get("file", &server_->addr, buf_, sizeof buf_, 1, &error_, &report);
        });
        sockaddr_in client{};
        for (int seen = 1; done.wait_for(std::chrono::seconds(0)) != std::future_status::ready;) {
            pollfd p{server_->fd, POLLIN, 0};
            if (poll(&p, 1, 20) != 1) continue;
            server_->recv(&client);
            const packet answer = c.answer(seen++);
            if (!answer.empty()) server_->send(client, answer);
        }
        for (pollfd p{server_->fd, POLLIN, 0}; poll(&p, 1, 0) == 1; p.revents = 0) server_->recv();
        EXPECT_EQ(done.get(), -1) << c.what;
        EXPECT_EQ(error_, c.error) << c.what;
        char cause[192];
        tftp_error_text(error_, &report, cause, sizeof cause);
        EXPECT_STREQ(cause, c.cause) << c.what;
    }
    plat_clock_set_scale(1);
}

TEST_F(TftpScript, RepeatedDataIsAcknowledgedAgain) {
    std::future<int> done = get();
    sockaddr_in client{};
    server_->recv(&client);
    server_->send(client, data_pkt(1, 512));
    EXPECT_EQ(server_->recv(), ack_pkt(1));
    server_->send(client, data_pkt(1, 512));
    EXPECT_EQ(server_->recv(), ack_pkt(1));
    server_->send(client, data_pkt(2, 0));
    EXPECT_EQ(server_->recv(), ack_pkt(2));
    EXPECT_EQ(done.get(), 512);
}

TEST_F(TftpScript, MalformedAnswersAreErrors) {
    struct Case {
        const char* what;
        std::vector<uint8_t> answer;
        int error;
    };
    const Case cases[] = {
        {"DATA shorter than 4 bytes", {0, 3, 0}, TFTP_E_UNEXPECTED},
        {"an ACK to a read", ack_pkt(1), TFTP_E_UNEXPECTED},
        {"DATA over a block", data_pkt(1, 513), TFTP_E_UNEXPECTED},
        {"ERROR", {0, 5, 0, 1, 'n', 'f', 0}, TFTP_E_SERVER},
    };
    for (const Case& c : cases) {
        std::future<int> done = get();
        sockaddr_in client{};
        server_->recv(&client);
        server_->send(client, c.answer);
        EXPECT_EQ(done.get(), -1) << c.what;
        EXPECT_EQ(error_, c.error) << c.what;
    }
}

// A transfer gives up after five waits in a row that moved nothing on,
// whether the server falls silent or keeps sending what moves nothing (a
// repeated block, a stale acknowledgement), which once earned a new wait
// each time and could hold the client for ever.
TEST_F(TftpScript, FiveWaitsWithoutProgressEndATransfer) {
    plat_clock_set_scale(200);
    using packet = std::vector<uint8_t>;
    const packet silent;
    struct Case {
        const char* what;
        bool write;
        // The server's answer to the n-th packet it receives (1, 2, ...).
        std::function<packet(int n)> answer;
        packet repeated;  // the packet the client repeats, counted
        int times;        // how often it comes (0: not counted)
    };
    const Case cases[] = {
        {"write request unanswered", true, [&](int) { return silent; }, {}, TFTP_TRIES},
        {"data unacknowledged", true, [&](int n) { return n == 1 ? ack_pkt(0) : silent; }, data_pkt(1, 3, 'w'),
         TFTP_TRIES},
        {"read stalls after a block", false, [&](int n) { return n == 1 ? data_pkt(1, 512) : silent; }, ack_pkt(1),
         TFTP_TRIES},
        {"a block repeated at every acknowledgement", false, [&](int) { return data_pkt(1, 512); }, {}, 0},
        {"a stale acknowledgement of every block", true, [&](int) { return ack_pkt(0); }, {}, 0},
    };
    for (const Case& c : cases) {
        int timeouts = 0;
        tftp_report report{};
        report.progress = [](void* n, int, int t) { *static_cast<int*>(n) += t > 0; };
        report.context = &timeouts;
        const packet data(3, 'w');
        std::future<int> done = std::async(std::launch::async, [&] {
            return c.write ? tftp_put("file", &server_->addr, data.data(), 3, 1, &error_, &report)
                           : tftp_get("file", &server_->addr, buf_, sizeof buf_, 1, &error_, &report);
        });
        int seen = 0, counted = 0;
        sockaddr_in client{};
        // Bounded, so that a client that never gives up fails the test.
        while (seen < 1000000) {
            pollfd p{server_->fd, POLLIN, 0};
            const bool ended = done.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
            if (poll(&p, 1, ended ? 0 : 20) != 1) {
                if (ended) break;
                continue;
            }
            const packet got = server_->recv(&client);
            ++seen;
            if (got == c.repeated) ++counted;
            const packet answer = c.answer(seen);
            if (!answer.empty()) server_->send(client, answer);
        }
        ASSERT_EQ(done.wait_for(std::chrono::seconds(60)), std::future_status::ready) << c.what;
        EXPECT_EQ(done.get(), -1) << c.what;
        EXPECT_EQ(error_, TFTP_E_TIMEOUT) << c.what;
        EXPECT_EQ(timeouts, TFTP_TRIES) << c.what;
        if (c.times) {
            EXPECT_EQ(c.repeated.empty() ? seen : counted, c.times) << c.what;
        }
    }
    plat_clock_set_scale(1);
}

// Stale ACKs are ignored: the block goes out once (the board's clock stands
// still, so no wait runs out), and the console hears of them once; the
// right ACK then ends the write.
TEST_F(TftpScript, StaleAcksAreIgnoredAndToldOnce) {
    plat_clock_set_scale(0);
    testing::internal::CaptureStdout();
    std::future<int> done = put(pattern(300));
    sockaddr_in client{};
    server_->recv(&client);
    server_->send(client, ack_pkt(0));
    const std::vector<uint8_t> first = server_->recv();
    const size_t first_size = first.size();
    // 3,000 stale ACKs, in batches the client's socket holds whole: after
    // each, a stranger's datagram, told off once the client has read the
    // batch before it; what the server got meanwhile is counted.
    UdpEnd stranger;
    int copies = 0, synced = 0;
    for (int batch = 0; batch < 30; ++batch) {
        for (int i = 0; i < 100; ++i) server_->send(client, ack_pkt(0));
        stranger.send(client, ack_pkt(1));
        synced += stranger.recv().empty() ? 0 : 1;
        for (pollfd p{server_->fd, POLLIN, 0}; poll(&p, 1, 0) == 1; p.revents = 0) {
            server_->recv();
            ++copies;
        }
    }
    server_->send(client, ack_pkt(1));
    const int total = done.get();
    // Checked once the console is back (a failure's text goes there too).
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(first_size, 304u);
    EXPECT_EQ(total, 300);
    EXPECT_EQ(synced, 30) << "the client read every batch";
    EXPECT_EQ(copies, 0) << "no block sent for a stale ACK";
    size_t lines = 0;
    for (size_t at = out.find("got ACK for"); at != std::string::npos; at = out.find("got ACK for", at + 1)) ++lines;
    EXPECT_EQ(lines, 1u) << out.substr(0, 200);
    EXPECT_NE(out.find("Send block #1, got ACK for #0\n"), std::string::npos);
    plat_clock_set_scale(1);
}

// Writing 1,024 bytes: the request, then blocks 1 and 2 of 512 bytes each
// and an empty block 3, byte for byte, each sent once its predecessor is
// acknowledged.
TEST_F(TftpScript, WriteSendsEachBlockByteForByte) {
    const std::vector<uint8_t> data = pattern(1024);
    std::future<int> done = put(data);
    sockaddr_in client{};
    const std::vector<uint8_t> want_wrq{0, 2, 'f', 'i', 'l', 'e', 0, 'o', 'c', 't', 'e', 't', 0};
    EXPECT_EQ(server_->recv(&client), want_wrq);
    for (uint16_t block = 1; block <= 3; ++block) {
        server_->send(client, ack_pkt(uint16_t(block - 1)));
        std::vector<uint8_t> want{0, 3, 0, uint8_t(block)};
        const size_t from = size_t(block - 1) * 512, to = std::min(data.size(), from + 512);
        want.insert(want.end(), data.begin() + long(from), data.begin() + long(to));
        EXPECT_EQ(server_->recv(), want) << "block " << block;
    }
    server_->send(client, ack_pkt(3));
    EXPECT_EQ(done.get(), 1024);
    EXPECT_EQ(error_, TFTP_E_NONE);
}

}  // namespace
