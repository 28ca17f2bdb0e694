// The firmware booted in this process with RSTP driven through its API:
// front ports wired to veth pairs in the test's own network namespace,
// every frame that leaves a front port captured, BPDUs injected on a
// port's wire, and the RAM log searched for the engine's texts.
#pragma once
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/loggers.h"
#include "protocols/framework/bpdu.h"
#include "protocols/framework/pdep.h"
#include "protocols/stp/rstp.h"
#include "sim/ports/front_ports.h"
#include "tests/support/test_board.h"
#include "tests/system/firmware_boot.h"
#include "tests/system/netns_host.h"

namespace rstptest {

using nstest::sh;

struct Frame {
    int port;
    std::vector<uint8_t> bytes;
};

// A BPDU received from the firmware, decoded.
struct SentBpdu {
    int port;
    std::vector<uint8_t> frame;
    bpdu_fields f;
};

// Every frame that left a front port, from the board's transmit thread.
class Captured {
public:
    void add(int port, const uint8_t* p, size_t n) {
        std::lock_guard<std::mutex> g(m_);
        frames_.push_back({port, std::vector<uint8_t>(p, p + n)});
        cv_.notify_all();
    }
    // The BPDUs sent out of `port` (every port for 0), in order.
    std::vector<SentBpdu> bpdus(int port = 0) {
        std::lock_guard<std::mutex> g(m_);
        std::vector<SentBpdu> out;
        for (const Frame& fr : frames_) {
            if (port != 0 && fr.port != port) continue;
            std::span<const uint8_t> b;
            if (!bpdu_frame_extract(fr.bytes, &b)) continue;
            SentBpdu s{fr.port, fr.bytes, {}};
            bpdu_decode(b, &s.f);
            out.push_back(s);
        }
        return out;
    }
    void clear() {
        std::lock_guard<std::mutex> g(m_);
        frames_.clear();
    }
    // Waits (host time, 30 s at most) until `cond` holds over the BPDUs.
    template <class F>
    bool wait(F cond, int port = 0) {
        for (int i = 0; i < 300; ++i) {
            if (cond(bpdus(port))) return true;
            std::unique_lock<std::mutex> g(m_);
            cv_.wait_for(g, std::chrono::milliseconds(100));
        }
        return cond(bpdus(port));
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<Frame> frames_;
};

// The texts of the RAM log.
inline std::vector<std::string> log_texts() {
    std::vector<std::string> out;
    logger* l = ram_logger_get();
    if (!l || !l->info || !l->read) return out;
    uint32_t first = 0;
    const int count = l->info(&first, l);
    char text[LOG_TEXT_MAX + 1];
    for (int i = 0; i < count; ++i) {
        log_record rec{};
        rec.seq = first + uint32_t(i);
        if (l->read(&rec, text, sizeof text, l) >= 0) out.push_back(text);
    }
    return out;
}

inline bool logged(const std::string& text) {
    return testsupport::eventually([&] {
        for (const std::string& t : log_texts())
            if (t == text) return true;
        return false;
    }, 10000);
}

inline std::vector<uint8_t> switch_mac() {
    uint8_t mac[6];
    FE_PdepGetSwitchMac(0, mac);
    return {mac, mac + 6};
}

// A frame to the bridge group address holding `bpdu`, with the 802.3
// length field `length` (the LLC header and the BPDU when -1).
inline std::vector<uint8_t> bpdu_frame(const bpdu_fields& f, int length = -1) {
    std::vector<uint8_t> fr(60, 0);
    std::memcpy(fr.data(), BPDU_GROUP_MAC, 6);
    const uint8_t src[6] = {0x02, 0x00, 0x00, 0x00, 0x51, 0x01};
    std::memcpy(fr.data() + 6, src, 6);
    const int n = bpdu_length(f);
    const int field = length < 0 ? n + 3 : length;
    fr[12] = uint8_t(field >> 8);
    fr[13] = uint8_t(field);
    fr[14] = fr[15] = 0x42;
    fr[16] = 0x03;
    frame_writer w(fr.data() + 17, size_t(n));
    bpdu_encode(f, w);
    return fr;
}

// A designated bridge's BPDU with root `root_prio`.02:00:00:00:51:00, cost 0.
inline bpdu_fields root_bpdu(bpdu_kind kind, uint16_t root_prio) {
    bpdu_fields f{};
    f.kind = kind;
    f.version = kind == BPDU_RST ? 2 : 0;
    f.type = kind == BPDU_RST ? BPDU_TYPE_RST : kind == BPDU_TCN ? BPDU_TYPE_TCN : BPDU_TYPE_CONFIG;
    f.flags = kind == BPDU_RST ? 0x3C : 0;  // designated, learning, forwarding
    const uint8_t id[8] = {uint8_t(root_prio >> 8), uint8_t(root_prio), 0x02, 0x00, 0x00, 0x00, 0x51, 0x00};
    std::memcpy(f.root_id, id, 8);
    std::memcpy(f.bridge_id, id, 8);
    f.port_id = 0x8001;
    f.max_age = 20 * 256;
    f.hello_time = 2 * 256;
    f.forward_delay = 15 * 256;
    return f;
}

class Lab : public ::testing::Test {
protected:
    // Boots the firmware with veth pairs "a<N>"/"b<N>" wired to the given
    // front ports (needs root); none: a board with every port unwired.
    void boot(const std::vector<int>& ports = {}) {
        if (!ports.empty()) {
            if (std::string why = nstest::enter_lab_namespace(&ip_, nullptr); !why.empty()) GTEST_SKIP() << why;
        }
        board_ = std::make_unique<testsupport::TestBoard>(testsupport::TestBoardOptions{false, ""});
        for (int p : ports) {
            const std::string a = "a" + std::to_string(p), b = "b" + std::to_string(p);
            ASSERT_EQ(sh(ip_ + " link add " + a + " type veth peer name " + b), 0);
            ASSERT_EQ(sh(ip_ + " link set " + a + " up"), 0);
            ASSERT_EQ(sh(ip_ + " link set " + b + " up"), 0);
            std::string err;
            ASSERT_TRUE(board_->board().front_ports().attach(p, a, &err)) << err;
        }
        board_->board().front_ports().set_capture(
            [this](int port, const uint8_t* f, size_t n) { captured_.add(port, f, n); });
        std::string err;
        ASSERT_TRUE(board_->board().front_ports().start(&err)) << err;
        booted_ = true;
        fwtest::firmware_boot();
    }
    void TearDown() override {
        for (const std::string& ns : namespaces_) sh(ip_ + " netns del " + ns);
        // The firmware's threads run for ever on the process's globals: a
        // booted process ends here, with the verdict.
        if (booted_) {
            testsupport::end_booted_process(HasFailure());
        }
    }
    void inject(int port, const std::vector<uint8_t>& frame) {
        board_->board().front_ports().inject(port, frame.data(), frame.size());
    }
    // A network namespace that goes with the test.
    std::string make_namespace(const std::string& name) {
        const std::string ns = name + std::to_string(getpid() % 100000);
        EXPECT_EQ(sh(ip_ + " netns add " + ns), 0);
        namespaces_.push_back(ns);
        return ns;
    }

    std::string ip_;
    std::unique_ptr<testsupport::TestBoard> board_;
    Captured captured_;
    std::vector<std::string> namespaces_;
    bool booted_ = false;
};

}  // namespace rstptest
