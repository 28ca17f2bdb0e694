// DMA descriptor vectors, the frame check sequence and the CPU-MAC DMA path
// against the simulated board: frames travel between the front ports, the
// switch chip model, Ethernet core 1 and the DVs of the switch API's side.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "board/board_init.h"
#include "board/sbutils.h"
#include "chip/cm.h"
#include "chip/dma.h"
#include "chip/et_soc.h"
#include "chip/soc_control.h"
#include "chip/sysconf.h"
#include "chip/sysconf_os.h"
#include "core/sal_appl.h"
#include "core/sal.h"
#include "core/sal_dpc.h"
#include "platform/hw.h"
#include "platform/mips.h"
#include "platform/pci.h"
#include "sim/ports/front_ports.h"
#include "sim/switchchip/switch_chip.h"
#include "tests/support/test_board.h"

namespace {

// SetUp empties this buffer, and a test empties it again when earlier calls may have printed, so
// that a comparison covers just the call under test.
std::string g_out;
// A message of 1024 characters or more is cut to 1023 in g_out, while the return value still gives
// the length that vsnprintf wanted to write.
int out_hook(uint32_t, const char* fmt, va_list ap) {
    char buf[1024];
    int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    g_out += buf;
    return n;
}
bool g_debug_on = false;
// The flag argument is ignored, so g_debug_on switches all debug flags on or off together.
int check_hook(uint32_t) { return g_debug_on ? 1 : 0; }

// ---------------------------------------------------------------- records

struct DvRecords : ::testing::Test {
    // As a member, the simulated board is built before SetUp and destroyed after TearDown, so it
    // outlasts the device record and the DMA memory used in a test.
    testsupport::TestBoard tb;
    void SetUp() override {
        soc_control_reset();
        soc_cm_reset();
        g_out.clear();
        g_debug_on = false;
        // Static storage keeps the hook table valid after SetUp returns, whether the manager
        // copies it or keeps the pointer.
        static soc_cm_init_t hooks{out_hook, check_hook, nullptr};
        soc_cm_init(&hooks);
        // Unit 0 with DMA memory and nothing else.
        ASSERT_EQ(soc_cm_device_create(0xbc20, 1, nullptr), 0);
        cm_device* d = soc_cm_device(0);
        // Allocation and release are replaced as a pair, because memory taken from plat_dma_alloc
        // has to go back through plat_dma_free. The lambdas capture nothing, which lets them
        // convert to plain function pointers.
        d->vectors.salloc = [](cm_device*, int n, const char*) { return plat_dma_alloc(static_cast<size_t>(n)); };
        d->vectors.sfree = [](cm_device*, void* p) { plat_dma_free(p); };
    }
    void TearDown() override { soc_cm_reset(); }
};

// soc_dma_desc_add returns how many descriptors are still free, so three adds to a DV of three
// give 2, 1 and 0. The byte count adds up to 14 + 64 + 4 = 82, and each add links the descriptor
// before it to the new one, which leaves the last next pointer null.
TEST_F(DvRecords, DescriptorsFillInOrderAndCountBytes) {
    dv_t* dv = soc_dma_dv_alloc(0, DV_TX, 3);
    ASSERT_NE(dv, nullptr);
    EXPECT_EQ(dv->dv_magic, DV_MAGIC_NUMBER);
    EXPECT_NE(dv->dv_tx_hdr, nullptr);
    EXPECT_NE(dv->dv_tx_crc, nullptr);
    uint8_t a[14], b[64], c[4];
    EXPECT_EQ(soc_dma_desc_add(dv, a, 14), 2);
    EXPECT_EQ(soc_dma_desc_add(dv, b, 64), 1);
    EXPECT_EQ(soc_dma_desc_add(dv, c, 4), 0);
    EXPECT_EQ(dv->dv_bytes, 82);
    EXPECT_EQ(dv->dv_dcb[0].next, &dv->dv_dcb[1]);
    EXPECT_EQ(dv->dv_dcb[1].next, &dv->dv_dcb[2]);
    EXPECT_EQ(dv->dv_dcb[2].next, nullptr);
    // Nonzero values go in first, since a check for zero after the reset would prove nothing on
    // fields that were zero already.
    dv->dv_user[0] = 7;
    dv->dv_status = 4;
    soc_dma_dv_reset(DV_RX, dv);
    EXPECT_EQ(dv->dv_op, DV_RX);
    EXPECT_EQ(dv->dv_vcnt, 0);
    EXPECT_EQ(dv->dv_status, 0u);
    EXPECT_EQ(dv->dv_user[0], 0u);
    EXPECT_EQ(dv->dv_bytes, 82) << "reset keeps what it does not name";
    // The operation goes back to DV_TX before the free, so that it agrees again with the header
    // and check sequence buffers this DV was allocated with.
    soc_dma_dv_reset(DV_TX, dv);
    soc_dma_dv_free(0, dv);
}

TEST_F(DvRecords, ReceiveDvHasNoHeaderBuffers) {
    dv_t* dv = soc_dma_dv_alloc(0, DV_RX, 1);
    ASSERT_NE(dv, nullptr);
    EXPECT_EQ(dv->dv_tx_hdr, nullptr);
    EXPECT_EQ(dv->dv_tx_crc, nullptr);
    soc_dma_dv_free(0, dv);
}

TEST_F(DvRecords, DumpOfAnInvalidRecordSaysSo) {
    // This record never went through soc_dma_dv_alloc, so its dv_magic is 0. The expected text
    // prints the address with the same %p, which keeps the test independent of the platform's
    // pointer format.
    dv_t zero{};
    soc_dma_dump_dv(0, "p: ", &zero);
    char want[64];
    std::snprintf(want, sizeof want, "p: dv@%p appears invalid\n", static_cast<void*>(&zero));
    EXPECT_EQ(g_out, want);
}

TEST_F(DvRecords, DumpListsDescriptorsAndData) {
    g_debug_on = true;
    dv_t* dv = soc_dma_dv_alloc(0, DV_TX, 2);
    uint8_t data[20];
    for (int i = 0; i < 20; ++i) data[i] = static_cast<uint8_t>(i);
    soc_dma_desc_add(dv, data, 20);
    // With debugging on, the allocation and the add may print as well; clearing here leaves only
    // the dump.
    g_out.clear();
    soc_dma_dump_dv(0, "", dv);
    EXPECT_NE(g_out.find("op=TX vcnt=1 cnt=2\n"), std::string::npos) << g_out;
    // Sixteen bytes fit on a line: two groups of six for the addresses, then pairs. The 20 bytes
    // therefore leave four, 0x10 to 0x13, for a second line at offset 0010.
    EXPECT_NE(g_out.find("  data[0000]: {000102030405} {060708090a0b}  0c0d 0e0f\n  data[0010]: 10111213\n"),
              std::string::npos)
        << g_out;
    g_out.clear();
    soc_dma_dump_data("x", nullptr, 0);
    EXPECT_EQ(g_out, "xdata[0000]: <NONE>\n");
    soc_dma_dv_free(0, dv);
}

TEST_F(DvRecords, AllocationAndFreeAreCountedPerUnit) {
    // The counters live in the unit's control block, which has to exist before SOC_CONTROL(0) is
    // read. The other tests on this fixture allocate DVs without one.
    ASSERT_EQ(soc_robo_control_setup(0), 0);
    int before = SOC_CONTROL(0)->stat_dv_alloc;
    dv_t* dv = soc_dma_dv_alloc(0, DV_RX, 2);
    soc_dma_dv_free(0, dv);
    EXPECT_EQ(SOC_CONTROL(0)->stat_dv_alloc, before + 1);
    EXPECT_EQ(SOC_CONTROL(0)->stat_dv_free, 1);
    soc_control_reset();
}

// ---------------------------------------------------------------- frame CRC

uint32_t crc_of(std::vector<std::vector<uint8_t>> pieces, int skip) {
    // One descriptor more than there are pieces keeps the count at 1 for an empty list. The pieces
    // are taken by value, so their bytes stay in place until the check sequence is computed and
    // the DV is freed.
    dv_t* dv = soc_dma_dv_alloc(0, DV_RX, static_cast<int>(pieces.size()) + 1);
    for (auto& p : pieces) soc_dma_desc_add(dv, p.data(), static_cast<uint16_t>(p.size()));
    uint32_t crc = soc_robo_frame_crc(dv, skip);
    soc_dma_dv_free(0, dv);
    return crc;
}

TEST_F(DvRecords, FrameCrcIsTheEthernetCheckSequence) {
    // This is the standard CRC-32 of "abc". With no bytes at all, the all-ones start value and the
    // final inversion cancel out, which gives the 0 expected two lines below.
    EXPECT_EQ(crc_of({{'a', 'b', 'c'}}, 0), 0x352441C2u);
    EXPECT_EQ(crc_of({{'a'}, {'b', 'c'}}, 0), 0x352441C2u) << "pieces count as one frame";
    EXPECT_EQ(crc_of({}, 0), 0u);
    // A frame with a management tag after the addresses: skipping it gives
    // the sequence of the untagged frame.
    std::vector<uint8_t> plain(60), tagged;
    // Multiplying by 7 makes all 60 bytes different, so a lost or displaced byte would change the
    // check sequence. Bytes 12 and 13 become 0x54 and 0x5B, which cannot pass for the tag's 0x88
    // 0x74.
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * 7);
    tagged.assign(plain.begin(), plain.begin() + 12);
    for (uint8_t b : {0x88, 0x74, 0x60, 0x00, 0x00, 0x20}) tagged.push_back(b);
    tagged.insert(tagged.end(), plain.begin() + 12, plain.end());
    const uint32_t want = crc_of({plain}, 0);
    EXPECT_EQ(crc_of({tagged}, 1), want);
    EXPECT_NE(crc_of({tagged}, 0), want);
    // Header of 18 bytes in one buffer, the rest in another (the switch
    // API's layout).
    std::vector<uint8_t> hdr(tagged.begin(), tagged.begin() + 18), rest(tagged.begin() + 18, tagged.end());
    // The first buffer ends exactly where the tag does, 12 + 6 = 18 bytes, so the skip must work
    // with nothing left behind the tag in that buffer.
    EXPECT_EQ(crc_of({hdr, rest}, 1), want);
    // The tag's bytes split over two buffers are not a tag in this buffer.
    std::vector<uint8_t> a(tagged.begin(), tagged.begin() + 14), b(tagged.begin() + 14, tagged.end());
    // The first buffer holds 14 bytes: the addresses and 0x88 0x74, but not the tag's last four
    // bytes. Nothing is skipped, and the result covers all 66 bytes as if skip were 0.
    EXPECT_EQ(crc_of({a, b}, 1), crc_of({tagged}, 0));
}

// ---------------------------------------------------------------- the path

constexpr uint32_t kRxBuf = 1792;

// What the switch API's receive side saw.
struct Seen {
    // These are copies, because on_packet frees the DV and its buffer before a test can look at
    // them.
    uint32_t status, tag, bytes, vtag;
    std::vector<uint8_t> frame;  // from the start of the frame, check sequence cut
};
// g_mu guards g_seen and g_done_tx, and g_cv announces growth of either one. Hold g_mu when
// reading them while completions may still arrive.
std::mutex g_mu;
std::condition_variable g_cv;
std::vector<Seen> g_seen;
std::vector<dv_t*> g_done_tx;

// The callback owns both the DV and its buffer. Everything needed is copied first, then the buffer
// is freed, and the DV goes last because its fields still supply the unit for both calls.
void on_packet(int, dv_t* dv, dcb_t* dcb) {
    Seen s{dv->dv_status, dv->dv_rx_tag, dv->dv_bytes, DV_RX_VTAG_BYTES(dv), {}};
    // A DV that completed with an error carries no usable frame, and the test for at least 4 bytes
    // keeps the subtraction of the check sequence from going below zero.
    if (dv->dv_status == 0 && dcb->len >= 4) {
        const uint8_t* f = dcb->addr + ET_SOC_RXHDR_BYTES + ET_SOC_MGMT_TAG_BYTES + s.vtag;
        s.frame.assign(f, f + dcb->len - 4);
    }
    soc_cm_sfree(dv->dv_unit, dcb->addr);
    soc_dma_dv_free(dv->dv_unit, dv);
    std::lock_guard<std::mutex> g(g_mu);
    g_seen.push_back(std::move(s));
    g_cv.notify_all();
}

// Only the pointer is recorded; the DV stays with the test, which frees it after the wait.
void on_tx_done(int, dv_t* dv) {
    std::lock_guard<std::mutex> g(g_mu);
    g_done_tx.push_back(dv);
    g_cv.notify_all();
}

struct DmaPath : ::testing::Test {
    testsupport::TestBoard tb{testsupport::TestBoardOptions{false, ""}};
    int mac = -1;
    std::mutex cap_mu;
    std::vector<std::pair<int, std::vector<uint8_t>>> captured;

    void SetUp() override {
        g_seen.clear();
        g_done_tx.clear();
        board_sb_forget();
        board_platform_init();
        cyg_pci_set_memory_base(0x08000000);
        cyg_pci_init();
        hal_cp0_status_write(0x1);
        soc_control_reset();
        soc_cm_reset();
        sysconf_reset();
        sal_debug_flags_set(SAL_DEBUG_DEFAULT);
        // Deferred calls are started before the units attach, and TearDown ends them only after
        // the units have detached.
        ASSERT_EQ(sal_dpc_init(), 0);
        testing::internal::CaptureStdout();
        sysconf_init();
        sysconf_probe();
        for (int u = 0; u < soc_cm_device_count; u++) sysconf_attach(u);
        std::string out = testing::internal::GetCapturedStdout();
        mac = soc_mac_unit;
        ASSERT_GE(mac, 0);
        ASSERT_NE(et_soc, nullptr);
        EXPECT_NE(out.find("Broadcom BCM47xx 10/100 Mbps Ethernet Controller 2002.9.27.0\n"), std::string::npos)
            << out;
        // The management port is the chip's frame management port and
        // takes broadcasts (what the switch API's set-up programs).
        sim::SwitchChip& chip = tb.board().switch_chip();
        chip.set_reg("GMNGCFG", 0, 0x80);
        chip.set_reg("MII_PCTL", 0, 0x1C);
        for (unsigned p = 0; p < 27; ++p)
            if (p != 24) chip.set_link(p, true);
        tb.board().front_ports().set_capture([this](int up, const uint8_t* f, size_t n) {
            std::lock_guard<std::mutex> g(cap_mu);
            captured.emplace_back(up, std::vector<uint8_t>(f, f + n));
        });
    }
    void TearDown() override {
        // The capture lambda writes to members of this fixture. Members die in reverse order, so
        // tb outlives captured and cap_mu, and a frame leaving late would otherwise be stored in a
        // destroyed vector.
        tb.board().front_ports().set_capture(nullptr);
        // Receive DVs still posted come back through on_packet here, which frees them and their
        // buffers while the units are still attached.
        soc_dma_rx_disable(0);
        for (int u = 0; u < soc_cm_device_count; u++) sysconf_detach(u);
        soc_control_reset();
        sal_dpc_term();
        soc_cm_reset();
        sysconf_reset();
        plat_set_exception_hook(nullptr);
        board_sb_forget();
    }
    // Once started, a DV and its buffer belong to on_packet, which frees them when a frame arrives
    // or when reception is disabled. The test keeps no pointer to either.
    void post_rx(int n) {
        for (int i = 0; i < n; ++i) {
            dv_t* dv = soc_dma_dv_alloc(0, DV_RX, 1);
            auto* buf = static_cast<uint8_t*>(soc_cm_salloc(mac, kRxBuf, "rx"));
            soc_dma_desc_add(dv, buf, kRxBuf);
            dv->dv_on_packet = on_packet;
            soc_dma_start(0, dv);
        }
    }
    bool wait_seen(size_t n) {
        std::unique_lock<std::mutex> g(g_mu);
        // The condition is checked under the lock before sleeping, so a completion that came
        // earlier is not missed. After ten seconds the wait returns false instead of hanging the
        // test run.
        return g_cv.wait_for(g, std::chrono::seconds(10), [&] { return g_seen.size() >= n; });
    }
    bool wait_tx(size_t n) {
        std::unique_lock<std::mutex> g(g_mu);
        return g_cv.wait_for(g, std::chrono::seconds(10), [&] { return g_done_tx.size() >= n; });
    }
};

// n must be at least 14 to hold the addresses and the EtherType. The frame is built without a
// check sequence.
std::vector<uint8_t> broadcast_frame(size_t n, uint8_t fill) {
    std::vector<uint8_t> f(n, fill);
    std::memset(f.data(), 0xFF, 6);
    const uint8_t src[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x05};
    std::memcpy(f.data() + 6, src, 6);
    f[12] = 0x08;
    f[13] = 0x00;
    return f;
}

TEST_F(DmaPath, AFrameFromAFrontPortReachesTheReceiveDvUntagged) {
    post_rx(4);
    soc_dma_rx_enable(0);
    auto f = broadcast_frame(100, 0x5A);
    tb.board().front_ports().inject(5, f.data(), f.size());
    ASSERT_TRUE(wait_seen(1));
    std::lock_guard<std::mutex> g(g_mu);
    const Seen& s = g_seen[0];
    EXPECT_EQ(s.status, 0u);
    // 100 bytes of frame, 6 of management tag and 4 of check sequence make 110, although the tag
    // has been taken out of the data by then.
    EXPECT_EQ(s.bytes, 100u + 10u) << "the frame, its tag and its check sequence";
    EXPECT_EQ((s.tag >> 15) & 0x3FFF, 100u);
    const unsigned src_port = s.tag & 0x3F;
    EXPECT_EQ(sim::chip_port_to_user(src_port), 5) << "the tag names the chip port of user port 5";
    EXPECT_EQ(s.frame, f) << "the management tag is gone";
    EXPECT_EQ(s.vtag, 0u);
    EXPECT_GE(et_soc->etc->rxframe, 1u);
}

TEST_F(DmaPath, UntilTheSwitchApiEnablesReceptionFramesCompleteWithStatusOne) {
    post_rx(2);
    auto f = broadcast_frame(64, 1);
    tb.board().front_ports().inject(5, f.data(), f.size());
    // Reception was not enabled here, yet the frame uses up a posted DV. It is handed back with a
    // nonzero status rather than kept for later.
    ASSERT_TRUE(wait_seen(1));
    std::lock_guard<std::mutex> g(g_mu);
    EXPECT_EQ(g_seen[0].status, 1u);
}

TEST_F(DmaPath, DisablingReceptionReturnsPostedDvsAsDropped) {
    post_rx(3);
    soc_dma_rx_disable(0);
    ASSERT_TRUE(wait_seen(3));
    std::lock_guard<std::mutex> g(g_mu);
    // The bit is tested rather than the whole value, so other status bits may be set beside it.
    for (const Seen& s : g_seen) EXPECT_TRUE(s.status & DV_STATUS_BAD_FRAME);
}

// Builds a directed send as the switch API does: header with the CPU tag,
// the data, padding to 60 bytes, and the check sequence of the untagged frame.
dv_t* directed_dv(unsigned chip_port, const std::vector<uint8_t>& frame, std::vector<uint8_t*>* bufs) {
    // Four descriptors are allocated and three used: 18 bytes of header and tag, the rest of the
    // frame, and the 4-byte check sequence. The frame must have at least its 12 address bytes.
    dv_t* dv = soc_dma_dv_alloc(0, DV_TX, 4);
    std::memcpy(dv->dv_tx_hdr, frame.data(), 12);
    // The port is a bit position, so it has to stay below 29 to keep clear of the top three bits.
    // Chip port 5 gives 0x60000020, sent as 60 00 00 20.
    const uint32_t tag = (3u << 29) | (1u << chip_port);
    const uint8_t t[6] = {0x88, 0x74, uint8_t(tag >> 24), uint8_t(tag >> 16), uint8_t(tag >> 8), uint8_t(tag)};
    std::memcpy(dv->dv_tx_hdr + 12, t, 6);
    soc_dma_desc_add(dv, dv->dv_tx_hdr, 18);
    // The caller must free this buffer through bufs once the send is done, because on_tx_done
    // frees nothing.
    auto* body = static_cast<uint8_t*>(soc_cm_salloc(1, static_cast<int>(frame.size()), "tx"));
    std::memcpy(body, frame.data() + 12, frame.size() - 12);
    bufs->push_back(body);
    soc_dma_desc_add(dv, body, static_cast<uint16_t>(frame.size() - 12));
    // The check sequence is computed before its own descriptor is added, so the DV holds only
    // header and data at this point.
    uint32_t crc = soc_robo_frame_crc(dv, 1);
    // The low byte goes first, as Ethernet sends it: 0x352441C2 would be stored as C2 41 24 35.
    for (int i = 0; i < 4; ++i) dv->dv_tx_crc[i] = static_cast<uint8_t>(crc >> (8 * i));
    soc_dma_desc_add(dv, dv->dv_tx_crc, 4);
    return dv;
}

TEST_F(DmaPath, ADirectedSendLeavesThePortItsTagNames) {
    std::vector<uint8_t*> bufs;
    auto f = broadcast_frame(60, 0x33);
    const int chip_port = sim::user_port_to_chip(7);
    dv_t* dv = directed_dv(static_cast<unsigned>(chip_port), f, &bufs);
    dv->dv_on_done = on_tx_done;
    EXPECT_EQ(soc_dma_start(0, dv), 0);
    ASSERT_TRUE(wait_tx(1));
    EXPECT_EQ(g_done_tx[0], dv);
    {
        std::lock_guard<std::mutex> g(cap_mu);
        // A single captured frame shows that the tag alone chose the port: the destination is
        // broadcast, yet no other port sent a copy.
        ASSERT_EQ(captured.size(), 1u);
        EXPECT_EQ(captured[0].first, 7);
        EXPECT_EQ(captured[0].second, f);
    }
    EXPECT_EQ(et_soc->etc->txframe, 1u);
    soc_dma_dv_free(0, dv);
    for (uint8_t* b : bufs) soc_cm_sfree(1, b);
}

TEST_F(DmaPath, WaitReturnsWhenTheSendIsDone) {
    std::vector<uint8_t*> bufs;
    auto f = broadcast_frame(64, 0x44);
    dv_t* dv = directed_dv(static_cast<unsigned>(sim::user_port_to_chip(2)), f, &bufs);
    // soc_dma_wait starts the send and returns after it completes, so no done callback is set and
    // the capture can be checked at once.
    EXPECT_EQ(soc_dma_wait(0, dv), 0);
    std::lock_guard<std::mutex> g(cap_mu);
    ASSERT_EQ(captured.size(), 1u);
    EXPECT_EQ(captured[0].first, 2);
    soc_dma_dv_free(0, dv);
    for (uint8_t* b : bufs) soc_cm_sfree(1, b);
}

// ---------------------------------------------------------------- completion

struct RxComplete : DvRecords {
    // Local controller records stand in for an attached MAC, so et_soc_rx_complete can be called
    // directly. It runs the done callback before it returns, which is why seen needs no lock.
    et_soc_info et{};
    etc_info etc{};
    dv_t* dv = nullptr;
    uint8_t* buf = nullptr;
    std::vector<Seen> seen;
    void SetUp() override {
        DvRecords::SetUp();
        et.etc = &etc;
        et.rx_enabled = 1;
        et_soc = &et;
        dv = soc_dma_dv_alloc(0, DV_RX, 1);
        buf = static_cast<uint8_t*>(plat_dma_alloc(kRxBuf));
        std::memset(buf, 0, kRxBuf);
        soc_dma_desc_add(dv, buf, kRxBuf);
        dv->dv_on_done = [](int, dv_t* d) {
            // A captureless lambda cannot reach the fixture, so the pointer travels in dv_user[0].
            // soc_dma_dv_reset clears that field, and a test has to set it again before the next
            // receive.
            auto* self = static_cast<RxComplete*>(DV_USER_TO_PTR(d->dv_user[0]));
            Seen s{d->dv_status, d->dv_rx_tag, d->dv_bytes, DV_RX_VTAG_BYTES(d), {}};
            s.frame.assign(d->dv_dcb[0].addr + 36, d->dv_dcb[0].addr + 36 + d->dv_dcb[0].len);
            self->seen.push_back(s);
        };
        dv->dv_user[0] = DV_USER_PTR(this);
    }
    void TearDown() override {
        // The global must stop pointing at et before the fixture goes away. The DV and buffer are
        // freed before the base TearDown, which removes the unit's memory functions.
        et_soc = nullptr;
        soc_dma_dv_free(0, dv);
        plat_dma_free(buf);
        DvRecords::TearDown();
    }
    // A received buffer: header length, flags, then the frame as given.
    void receive(const std::vector<uint8_t>& frame, uint16_t hdr_len, uint16_t flags = 0) {
        buf[0] = uint8_t(hdr_len);
        buf[1] = uint8_t(hdr_len >> 8);
        buf[2] = uint8_t(flags);
        buf[3] = uint8_t(flags >> 8);
        std::memcpy(buf + 30, frame.data(), frame.size());
        // The length comes from the header value, not from the bytes copied, so a test can make
        // the two disagree. A header length of 74 gives 30 + 74 = 104.
        dv->dv_dcb[0].len = static_cast<uint16_t>(30 + hdr_len);
        et_soc_rx_complete(&et, dv);
    }
};

// len counts the frame without tag and check sequence, so the buffer has len + 6 + 4 bytes. It
// must be at least 8 for addresses and tag to fit. Length 64 and port 9 make the tag word
// 0x00400009.
std::vector<uint8_t> tagged(uint32_t len, unsigned port) {
    std::vector<uint8_t> f(len + 10, 0x11);
    for (int i = 0; i < 12; ++i) f[i] = static_cast<uint8_t>(i + 1);
    const uint32_t tag = (len << 16) | port;
    const uint8_t t[6] = {0x88, 0x74, uint8_t(tag >> 24), uint8_t(tag >> 16), uint8_t(tag >> 8), uint8_t(tag)};
    std::memcpy(f.data() + 12, t, 6);
    return f;
}

TEST_F(RxComplete, TaggedFrameLosesItsTag) {
    receive(tagged(64, 9), 74);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].status, 0u);
    EXPECT_EQ(seen[0].bytes, 74u);
    // The tag word 0x00400009 becomes 0x00200009: the length moves down one bit, from position 16
    // to 15, and the port stays in the low six bits.
    EXPECT_EQ((seen[0].tag >> 15) & 0x3FFF, 64u) << "length moved to bits 28-15";
    EXPECT_EQ(seen[0].tag & 0x3F, 9u);
    EXPECT_EQ(dv->dv_dcb[0].len, 68) << "frame and check sequence";
    // The twelve address bytes move from offset 30 to 36 and cover the tag, so the frame is
    // contiguous without moving its data.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(buf[36 + i], i + 1) << "addresses start at offset 36";
    EXPECT_EQ(etc.rxframe, 1u);
}

TEST_F(RxComplete, UntaggedOrWrongLengthIsMarkedBad) {
    std::vector<uint8_t> plain(64, 0);
    receive(plain, 68);
    EXPECT_EQ(seen.back().status, DV_STATUS_BAD_FRAME);
    EXPECT_EQ(seen.back().bytes, 0u);
    EXPECT_EQ(dv->dv_dcb[0].len, 0);
    soc_dma_dv_reset(DV_RX, dv);
    dv->dv_dcb[0].len = kRxBuf;
    dv->dv_user[0] = DV_USER_PTR(this);
    // A tag length of 64 calls for a header length of 64 + 10 = 74, so 80 is refused.
    receive(tagged(64, 3), 80);  // header disagrees with the tag
    EXPECT_EQ(seen.back().status, DV_STATUS_BAD_FRAME);
    // The receive flags themselves become the status here, instead of DV_STATUS_BAD_FRAME.
    receive(tagged(64, 3), 74, 0x5);  // receive error flags
    EXPECT_EQ(seen.back().status, 0x5u);
    receive(std::vector<uint8_t>(8, 0), 10);  // too short to hold a tag
    EXPECT_EQ(seen.back().status, DV_STATUS_BAD_FRAME);
    et.rx_enabled = 0;
    receive(tagged(64, 3), 74);
    EXPECT_EQ(seen.back().status, DV_STATUS_RX_DISABLED);
}

TEST_F(RxComplete, TheTagMayEndExactlyAtTheFrameEnd) {
    // Addresses and tag alone: 18 bytes, of which a tag length of 8 counts
    // the addresses and the check sequence's room.
    struct Case {
        const char* name;
        size_t bytes;  // of the 18-byte frame, as received
        uint32_t status;
    } cases[] = {
        {"whole tag", 18, 0},
        {"one byte short", 17, DV_STATUS_BAD_FRAME},
        {"EtherType only", 14, DV_STATUS_BAD_FRAME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        soc_dma_dv_reset(DV_RX, dv);
        dv->dv_dcb[0].len = kRxBuf;
        dv->dv_user[0] = DV_USER_PTR(this);
        // A tag length of 8 calls for 8 + 10 = 18 bytes, exactly the whole frame. The header
        // length follows the cut size, so the 17-byte and 14-byte frames end inside the tag.
        std::vector<uint8_t> f = tagged(8, 2);
        f.resize(c.bytes);
        receive(f, uint16_t(c.bytes));
        EXPECT_EQ(seen.back().status, c.status);
        EXPECT_EQ(seen.back().bytes, c.status ? 0u : 18u);
    }
}

}  // namespace
