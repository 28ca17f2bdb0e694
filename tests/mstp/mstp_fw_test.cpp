// MSTP in the firmware booted in this process on the simulated board, with
// a host in a network namespace on front port 1 that captures what the
// switch sends: enable and disable, the MST BPDUs with their configuration
// identifier, the management API's codes, trunks, two boards in one region,
// and the settings items. Needs root, network namespaces and tcpdump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/settings.h"
#include "lport/bcmx_port_prop.h"
#include "managers/trunkmgr.h"
#include "protocols/framework/proto_sup.h"
#include "switchapi/stg.h"
#include "tests/mstp/mstp_lab.h"
#include "tests/support/console_login.h"

namespace {

using namespace mstplab;

class MstpFirmware : public Lab {};

const uint8_t kDefaultDigest[16] = {0xac, 0x36, 0x17, 0x7f, 0x50, 0x28, 0x3c, 0xd4,
                                    0xb8, 0x38, 0x21, 0xd8, 0xab, 0x26, 0xde, 0x62};

TEST_F(MstpFirmware, EnableSendsMstBpdusAndDisableLeavesEveryPortForwarding) {
    ASSERT_NO_FATAL_FAILURE(wire_host());
    ASSERT_NO_FATAL_FAILURE(boot());
    ASSERT_EQ(FE_Mstp_IsEnabled(), 0);
    // Another spanning-tree mode running keeps MSTP off.
    cvar_switch.mode = PROTO_MODE_RSTP;
    EXPECT_EQ(FE_Mstp_Enable(), MSTP_E_OTHER_MODE);
    cvar_switch.mode = PROTO_MODE_NONE;

    ASSERT_EQ(FE_Mstp_Enable(), 0);
    EXPECT_TRUE(log_.wait_for("MSTP Enable done"));
    EXPECT_EQ(FE_Mstp_IsEnabled(), 1);
    EXPECT_EQ(FE_Mstp_Enable(), MSTP_E_OTHER_MODE);

    const std::string path = capture(2);
    const std::vector<std::vector<uint8_t>> frames = pcap_frames(path);
    ASSERT_EQ(frames.size(), 2u);
    for (const std::vector<uint8_t>& f : frames) {
        ASSERT_GE(f.size(), 17u + 102u);
        frame_reader r(f.data(), f.size());
        r.seek(12);
        EXPECT_EQ(r.get_be16(), 105);  // 802.3 length: MST BPDU of 102 octets
        const uint8_t* b = f.data() + 17;
        EXPECT_EQ(b[2], 3);
        EXPECT_EQ(b[36] << 8 | b[37], 64);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 39)), "Region_One");
        EXPECT_EQ(b[71] << 8 | b[72], 0);
        EXPECT_EQ(0, std::memcmp(b + 73, kDefaultDigest, 16));
        EXPECT_EQ(b[101], 7);
    }
    const std::string shown = sh_out("tcpdump -vv -n -r " + path + " 2>&1");
    EXPECT_NE(shown.find("MCID Name Region_One, rev 0"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("[|"), std::string::npos) << shown;
    std::remove(path.c_str());

    ASSERT_EQ(FE_Mstp_Disable(), 0);
    EXPECT_EQ(FE_Mstp_IsEnabled(), 0);
    EXPECT_EQ(FE_Mstp_Disable(), -1);
    EXPECT_TRUE(log_.wait_for("Fail to disable MSTP. STP mode is not MSTP "));
    int stg = 0;
    ASSERT_GE(bcmx_stg_default_get(&stg), 0);
    for (int u = 1; u <= board_info.uport_count; ++u) {
        int state = 0;
        ASSERT_GE(bcmx_stg_stp_get(stg, uport_lport(u), &state), 0) << u;
        EXPECT_EQ(state, BCM_STG_STP_FORWARD) << "port " << u;
    }
}

// Every query of a stopped engine answers 479 and leaves the caller's
// record as it was, whatever else is wrong with the request; only the
// instance-to-MSTI-id lookup answers, and it answers as if no MSTI existed.
void expect_queries_of_a_stopped_engine(const char* when) {
    SCOPED_TRACE(when);
    struct Query {
        const char* name;
        std::function<int(uint8_t*)> call;  // on a record filled with 0xA5
        size_t size;                        // bytes that must stay so (0: the call writes its request)
    };
    auto engine_port = [](uint16_t port) {
        return [port](uint8_t* r) {
            auto* i = reinterpret_cast<MstpPortInfo*>(r);
            i->reqPort = port;
            i->reqInst = 0;
            return FE_GetPortParam(i);
        };
    };
    auto bridge = [](int inst) {
        return [inst](uint8_t* r) { return FE_Mstp_GetBridgeParam(inst, reinterpret_cast<MstpBridgeInfo*>(r)); };
    };
    const std::vector<Query> queries = {
        {"bridge, CIST", bridge(0), sizeof(MstpBridgeInfo)},
        {"bridge, unconfigured index", bridge(5), sizeof(MstpBridgeInfo)},
        {"MST configuration", [](uint8_t* r) { return FE_Mstp_GetMstConfig(reinterpret_cast<MstpConfigInfo*>(r)); },
         sizeof(MstpConfigInfo)},
        {"region name", [](uint8_t* r) { return FE_Mstp_GetRegionName(reinterpret_cast<char*>(r)); },
         MSTP_NAME_MAX + 1},
        {"region revision", [](uint8_t* r) { return FE_Mstp_GetRegionRevision(reinterpret_cast<uint32_t*>(r)); },
         sizeof(uint32_t)},
        {"engine port, CIST", engine_port(0), 0},
        {"engine port, bad port", engine_port(999), 0},
    };
    for (const Query& q : queries) {
        std::vector<uint8_t> rec(std::max(sizeof(MstpConfigInfo), sizeof(MstpBridgeInfo)) + 64, 0xA5);
        const std::vector<uint8_t> before = rec;
        EXPECT_EQ(q.call(rec.data()), MSTP_E_NOT_RUNNING) << q.name;
        if (q.size) {
            EXPECT_EQ(rec, before) << q.name << ": the record is untouched";
        }
    }
    // The per-port adapter checks its instance range first, then asks the
    // engine, which is not running (instance -1 would be refused after that).
    struct PortCase {
        int port, inst, expected;
    };
    for (const PortCase& c : {PortCase{0, 0, MSTP_E_NOT_RUNNING}, PortCase{0, 3, MSTP_E_NOT_RUNNING},
                              PortCase{0, -1, MSTP_E_NOT_RUNNING}, PortCase{0, 16, MSTP_E_INST},
                              PortCase{0, -2, MSTP_E_INST}}) {
        MstpPortInfo info{};
        EXPECT_EQ(FE_Mstp_GetPortInstParam(c.port, c.inst, &info), c.expected) << "instance " << c.inst;
    }
    struct IdCase {
        int inst;
        uint32_t mstid;
    };
    for (const IdCase& c : {IdCase{0, 0}, IdCase{1, 0xFFFFFFFF}, IdCase{15, 0xFFFFFFFF}, IdCase{16, 0xFFFFFFFF},
                            IdCase{-1, 0xFFFFFFFF}}) {
        uint32_t mstid = 0x5A5A5A5A;
        EXPECT_EQ(FE_Mstp_GetInstMstId(c.inst, &mstid), 0) << c.inst;
        EXPECT_EQ(mstid, c.mstid) << "MSTI id of index " << c.inst;
    }
}

TEST_F(MstpFirmware, ManagementApiCodes) {
    ASSERT_NO_FATAL_FAILURE(boot());
    for (int vid : {3, 4, 5, 6, 7}) make_vlan(vid);
    EXPECT_EQ(FE_Mstp_ConfigBridgePriority(4096, 0), MSTP_E_NOT_RUNNING);  // positive control below
    expect_queries_of_a_stopped_engine("before the first enable");
    ASSERT_EQ(FE_Mstp_Enable(), 0);
    {
        // Positive control: the same queries answer once the engine runs.
        MstpBridgeInfo b{};
        EXPECT_EQ(FE_Mstp_GetBridgeParam(0, &b), 0);
        EXPECT_EQ(FE_Mstp_GetBridgeParam(5, &b), MSTP_E_INST);
        MstpPortInfo info{};
        EXPECT_EQ(FE_Mstp_GetPortInstParam(0, 0, &info), 0);
        EXPECT_EQ(FE_Mstp_GetPortInstParam(0, -1, &info), MSTP_E_INST);
        info.reqPort = 999;
        info.reqInst = 0;
        EXPECT_EQ(FE_GetPortParam(&info), MSTP_E_PORT);
        uint32_t revision = 7;
        EXPECT_EQ(FE_Mstp_GetRegionRevision(&revision), 0);
        EXPECT_EQ(revision, 0u);
    }

    EXPECT_EQ(FE_Mstp_ConfigRegion(std::string(33, 'r').c_str(), 1), MSTP_E_NAME);
    EXPECT_EQ(FE_Mstp_ConfigRegion(std::string(32, 'r').c_str(), 1), 0);
    char name[33];
    ASSERT_EQ(FE_Mstp_GetRegionName(name), 0);
    EXPECT_EQ(std::string(name), std::string(32, 'r'));

    EXPECT_EQ(FE_Mstp_ConfigBridgePriority(4096, 0), 0);
    EXPECT_EQ(FE_Mstp_ConfigBridgePriority(4095, 0), MSTP_E_PARAM);
    EXPECT_EQ(FE_Mstp_ConfigBridgePriority(65536, 0), MSTP_E_PARAM);
    MstpBridgeInfo b{};
    ASSERT_EQ(FE_Mstp_GetBridgeParam(0, &b), 0);
    EXPECT_EQ(b.bridgeId[0] << 8 | b.bridgeId[1], 4096);

    EXPECT_EQ(FE_Mstp_ConfigInstVlans("1,3-7", 1, 10), 0);
    uint32_t mstid = 0;
    FE_Mstp_GetInstMstId(1, &mstid);
    EXPECT_EQ(mstid, 10u);
    MstpConfigInfo* cfg = new MstpConfigInfo;
    ASSERT_EQ(FE_Mstp_GetMstConfig(cfg), 0);
    EXPECT_EQ(cfg->treeCount, 2);
    for (int v : {1, 3, 4, 5, 6, 7}) {
        EXPECT_TRUE(cfg->instVlans[1][v / 8] & (1 << (v % 8))) << v;
        EXPECT_FALSE(cfg->instVlans[0][v / 8] & (1 << (v % 8))) << v;
    }
    EXPECT_FALSE(cfg->instVlans[1][0] & (1 << 2));
    EXPECT_NE(0, std::memcmp(cfg->digest, kDefaultDigest, 16));
    // The same request again joins the existing instance.
    EXPECT_EQ(FE_Mstp_ConfigInstVlans("1,3-7", 1, 10), 0);
    EXPECT_EQ(FE_Mstp_ConfigInstVlans("5-5", 1, 10), MSTP_E_VLAN_LIST);
    EXPECT_EQ(FE_Mstp_ConfigInstVlans("20", 2, 10), MSTP_E_INST);  // MSTI id of another index
    EXPECT_EQ(FE_Mstp_RemoveInstVlans(1, "1,3-7"), MSTP_E_VLAN);    // would leave none

    EXPECT_EQ(mstp_instance_destroy(2), MSTP_E_INST);
    EXPECT_EQ(mstp_instance_destroy(1), 0);
    ASSERT_EQ(FE_Mstp_GetMstConfig(cfg), 0);
    EXPECT_EQ(cfg->treeCount, 1);
    for (int v : {1, 3, 7}) EXPECT_TRUE(cfg->instVlans[0][v / 8] & (1 << (v % 8))) << v;
    EXPECT_EQ(0, std::memcmp(cfg->digest, kDefaultDigest, 16));
    delete cfg;
    EXPECT_EQ(FE_Mstp_ConfigBridgeParam(-2, 10, -2, -2, -2, -2), MSTP_E_HELLO_MAX_AGE);
    EXPECT_EQ(FE_Mstp_ConfigBridgeParam(5, -2, -2, -2, -2, -2), MSTP_E_MAX_AGE);
    EXPECT_EQ(FE_Mstp_ConfigPortInstParam(0, 8, -2, -2, 0), MSTP_E_PRIO_STEP);
    ASSERT_EQ(FE_Mstp_Disable(), 0);
    expect_queries_of_a_stopped_engine("after a disable");
}

// ---- trunks

// Ports 3 and 4 in one trunk are one port to the engine (index 2): its
// BPDUs leave through the active member, port 3, and through port 4 once
// port 3 is down; port 4's own index sends nothing, up or not.
TEST_F(MstpFirmware, ATrunkIsOnePortAndSendsThroughItsActiveMember) {
    ASSERT_NO_FATAL_FAILURE(wire_host({3, 4}));
    ASSERT_NO_FATAL_FAILURE(boot());
    ASSERT_EQ(FE_Mstp_Enable(), 0);
    held_upbmp members(board_info.uport_count);
    upbmp_add(&members.b, 3);
    upbmp_add(&members.b, 4);
    ASSERT_EQ(trunkmgr_trunk_set(0, &members.b), 0);
    // The trunk goes down in the engine and comes up at the next information
    // tick as index 2.
    ASSERT_TRUE(eventually([] { return engine_enabled(2) == 1; }, 60000)) << engine_enabled(2);

    // Port 4 listens for as long as port 3 takes to carry a few BPDUs: its
    // capture is listening before port 3's starts and stops only after it.
    const std::string quiet = "/tmp/" + tag_ + "eth1.pcap", busy = "/tmp/" + tag_ + "eth0.pcap";
    const std::string said = "/tmp/" + tag_ + "eth1.log", filter = " ether dst 01:80:c2:00:00:00";
    const std::string script = "tcpdump -i eth1 -U -w " + quiet + filter + " 2>" + said + " & q=$!; " +
                               "n=0; until grep -q listening " + said + " || [ $n -ge 600 ]; do n=$((n+1)); sleep 0.1; done; " +
                               "timeout 60 tcpdump -i eth0 -c 3 -w " + busy + filter + "; s=$?; " +
                               "kill -INT $q; wait $q; exit $s";
    ASSERT_EQ(sh(in("sh -c '" + script + "'")), 0);
    EXPECT_EQ(pcap_frames(busy).size(), 3u);
    EXPECT_EQ(pcap_frames(quiet).size(), 0u);

    ASSERT_EQ(sh(in(ip_ + " link set eth0 down")), 0);
    const std::string moved = capture(2, "eth1");
    EXPECT_EQ(pcap_frames(moved).size(), 2u);
    EXPECT_EQ(engine_enabled(2), 1) << "the trunk stays up while a member is active";
    for (const std::string& f : {quiet, busy, moved, said}) std::remove(f.c_str());
}

// ---- two bridges

// A copy of this board's flash for a second board: another MAC address in
// its factory block ("macaddr=xx:xx:xx:xx:xx:xx" at 0x406).
void copy_flash_for_peer(const std::string& from, const std::string& dir) {
    std::ifstream in(from + "/flash.bin", std::ios::binary);
    std::vector<uint8_t> img((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(img.size(), 0x406u + 25);
    ASSERT_EQ(std::memcmp(&img[0x406], "macaddr=", 8), 0);
    char& last = reinterpret_cast<char&>(img[0x406 + 8 + 16]);
    last = last == '7' ? '8' : '7';
    std::filesystem::create_directories(dir);
    std::ofstream out(dir + "/flash.bin", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(img.data()), std::streamsize(img.size()));
}

// Two boards joined by two links (ports 1 and 2 of each), one region with
// VLANs 10-20 in MSTID 5. The peer, a switchfw child, boots from this
// board's saved settings: CIST priority 32768, MSTI 5 priority 4096. This
// board then takes CIST 4096 and MSTI 5 32768, so it is the CIST root and
// the peer the root of MSTI 5; this board's second port carries the CIST and
// blocks MSTI 5.
TEST_F(MstpFirmware, TwoBridgesElectARootPerTreeAndMeetAtTheRegionBoundary) {
    const std::string b1 = wire_peer(1), b2 = wire_peer(2);
    ASSERT_NO_FATAL_FAILURE(boot());
    for (int vid = 10; vid <= 20; ++vid) make_vlan(vid);
    ASSERT_EQ(FE_Mstp_Enable(), 0);
    ASSERT_EQ(FE_Mstp_ConfigInstVlans("10-20", 1, 5), 0);
    // Only the VLANs and MSTP: the rest stays as the first boot saved it.
    for (int u = 1; u <= board_info.uport_count; ++u) bcmx_port_autoneg_set(uport_lport(u), 1);
    ASSERT_EQ(settings_save_item("portconf"), 1);
    ASSERT_EQ(settings_save_item("vlan"), 1);
    ASSERT_EQ(settings_save_item("mstp"), 1);
    const std::string peer_state = board_->state_dir() + "/peer";
    ASSERT_NO_FATAL_FAILURE(copy_flash_for_peer(board_->state_dir(), peer_state));

    ASSERT_EQ(FE_Mstp_ConfigBridgePriority(4096, 0), 0);
    ASSERT_EQ(FE_Mstp_ConfigBridgePriority(32768, 1), 0);
    peer_ = std::make_unique<testsupport::Child>(std::vector<std::string>{
        testsupport::switchfw_path(), "--state", peer_state, "--exit-on-reset", "--port-offset",
        std::to_string(testsupport::free_port_offset()), "--port", "1=" + b1, "--port", "2=" + b2, "--time-scale",
        std::to_string(kScale)}, true);

    // The peer's settings load restarts its ports' PHYs; a cable pulled and
    // put back once it is up brings their links back.
    ASSERT_TRUE(testsupport::console_to_shell(*peer_)) << peer_->output();
    for (const std::string& end : {b1, b2}) {
        ASSERT_EQ(sh(ip_ + " link set " + end + " down"), 0);
        ASSERT_EQ(sh(ip_ + " link set " + end + " up"), 0);
    }
    // MSTI 5: the peer is the root; port 1 (index 0) is the root port, port 2
    // the alternate. CIST: this board is the root, both ports designated.
    const bool settled = eventually(
        [] {
            return role_of(0, 1) == EN_ROLE_ROOT && role_of(1, 1) == EN_ROLE_ALTERNATE &&
                   role_of(0, 0) == EN_ROLE_DESIGNATED && role_of(1, 0) == EN_ROLE_DESIGNATED &&
                   chip_state(0, 2) == BCM_STG_STP_FORWARD && chip_state(1, 2) == BCM_STG_STP_BLOCK;
        },
        120000);
    EXPECT_TRUE(settled) << "roles CIST " << role_of(0, 0) << "/" << role_of(1, 0) << ", MSTI 5 " << role_of(0, 1)
                         << "/" << role_of(1, 1) << "; port 2 states " << chip_state(0, 2) << "/"
                         << chip_state(1, 2) << "\n"
                         << peer_->output();
    MstpBridgeInfo cist{}, msti{};
    ASSERT_EQ(FE_Mstp_GetBridgeParam(0, &cist), 0);
    ASSERT_EQ(FE_Mstp_GetBridgeParam(1, &msti), 0);
    EXPECT_EQ(cist.rootPortId, 0);  // this board is the CIST root
    EXPECT_EQ(msti.rootPortId, 0x1001);
    EXPECT_EQ(msti.regionalRootId[0] << 8 | msti.regionalRootId[1], 0x1005);  // the peer, priority 4096

    // Another region name and a CIST priority worse than the peer's: this
    // board's CIST root port is a boundary port, Master in MSTI 5.
    ASSERT_EQ(FE_Mstp_ConfigBridgePriority(61440, 0), 0);
    ASSERT_EQ(FE_Mstp_ConfigRegion("Elsewhere", 0), 0);
    const bool boundary = eventually(
        [] { return role_of(0, 0) == EN_ROLE_ROOT && role_of(0, 1) == EN_ROLE_MASTER; }, 120000);
    EXPECT_TRUE(boundary) << "roles CIST " << role_of(0, 0) << ", MSTI 5 " << role_of(0, 1);
}

// ---- items

std::vector<uint8_t> item_bytes;
size_t item_pos;
int get_bytes(void* out, int n) {
    if (item_pos + size_t(n) > item_bytes.size()) return 0;
    std::memcpy(out, item_bytes.data() + item_pos, size_t(n));
    item_pos += size_t(n);
    return n;
}
int put_bytes(const void* in, int n) {
    const auto* p = static_cast<const uint8_t*>(in);
    item_bytes.insert(item_bytes.end(), p, p + n);
    return n;
}
const serialize_access bytes_access = {nullptr, nullptr, get_bytes, put_bytes, nullptr, nullptr, nullptr, nullptr};

std::vector<uint8_t> save(serializer_fn fn) {
    item_bytes.clear();
    EXPECT_EQ(fn(SERIALIZE_OP_SAVE, &bytes_access), fn(SERIALIZE_OP_COUNT, &bytes_access));
    return item_bytes;
}
void load(serializer_fn fn, const std::vector<uint8_t>& bytes) {
    item_bytes = bytes;
    item_pos = 0;
    EXPECT_EQ(fn(SERIALIZE_OP_LOAD, &bytes_access), int(bytes.size()));
}

TEST_F(MstpFirmware, SettingsItems) {
    ASSERT_NO_FATAL_FAILURE(boot());
    EXPECT_EQ(FL_MstpConfigHandler(SERIALIZE_OP_VERSION, &bytes_access), int(0x88740001));
    EXPECT_EQ(FL_MstpExtendConfigHandler(SERIALIZE_OP_VERSION, &bytes_access), int(0x88740001));
    ASSERT_EQ(board_info.uport_count, 26);
    EXPECT_EQ(FL_MstpConfigHandler(SERIALIZE_OP_COUNT, &bytes_access), 9987);
    EXPECT_EQ(FL_MstpExtendConfigHandler(SERIALIZE_OP_COUNT, &bytes_access), 1004);
    // Disabled: all zero.
    for (serializer_fn fn : {FL_MstpConfigHandler, FL_MstpExtendConfigHandler}) {
        const std::vector<uint8_t> z = save(fn);
        EXPECT_EQ(std::count(z.begin(), z.end(), 0), long(z.size()));
    }
    for (int vid = 10; vid <= 20; ++vid) make_vlan(vid);

    // Loading a running record enables MSTP and applies it.
    std::vector<uint8_t> rec(9987, 0);
    rec[0] = 1;
    std::memcpy(&rec[3], "Lab", 3);
    for (int k = 1; k <= 15; ++k) rec[35 + 514 * (k - 1)] = rec[36 + 514 * (k - 1)] = 0xFF;  // not configured
    rec[35] = 5;  // index 1: MSTID 5, VLANs 10-20
    rec[36] = 0;
    for (int v = 10; v <= 20; ++v) rec[37 + v / 8] |= uint8_t(1 << (v % 8));
    rec[7745] = 0x00;
    rec[7746] = 0x80;  // CIST 32768
    rec[7747] = 0x00;
    rec[7748] = 0x20;  // MSTI 1: 8192
    rec[7777] = 0x0B;  // port 0: edge, forced point-to-point, mcheck
    rec[7777 + 1] = 0x06;  // port 1: point-to-point unchanged
    for (int p = 0; p < 26; ++p) rec[7777 + 26 + 4 * p] = 100;  // external cost 100
    for (int k = 0; k < 2; ++k)
        for (int p = 0; p < 26; ++p) {
            const size_t at = 7777 + 5 * 26 + size_t(5 * (26 * k + p));
            rec[at] = 50;
            rec[at + 4] = k == 0 ? 128 : 32;
        }
    load(FL_MstpConfigHandler, rec);
    ASSERT_EQ(FE_Mstp_IsEnabled(), 1);
    MstpPortInfo info{};
    ASSERT_EQ(FE_Mstp_GetPortInstParam(0, 0, &info), 0);
    EXPECT_EQ(info.adminEdge, 1u);
    EXPECT_EQ(info.adminP2P, 1u);
    EXPECT_EQ(info.extPathCost, 100u);
    EXPECT_EQ(info.pathCost, 50u);
    ASSERT_EQ(FE_Mstp_GetPortInstParam(1, 0, &info), 0);
    EXPECT_EQ(info.adminEdge, 0u);
    EXPECT_EQ(info.mcheck, 0u);
    ASSERT_EQ(FE_Mstp_GetPortInstParam(1, 1, &info), 0);
    EXPECT_EQ(info.priority, 2);  // 32 stored as the nibble 2
    MstpBridgeInfo b{};
    ASSERT_EQ(FE_Mstp_GetBridgeParam(1, &b), 0);
    EXPECT_EQ(b.bridgeId[0] << 8 | b.bridgeId[1], 0x2005);

    // Load then save gives the same bytes, the name's padding aside.
    const std::vector<uint8_t> saved = save(FL_MstpConfigHandler);
    ASSERT_EQ(saved.size(), 9987u);
    std::vector<uint8_t> expect = rec;
    expect[7777] = saved[7777];  // mcheck is consumed by the migration machine
    expect[7778] = 0x02;         // "unchanged" saves as what the port holds: forced true
    for (size_t i = 0; i < saved.size(); ++i) EXPECT_EQ(int(saved[i]), int(expect[i])) << "offset " << i;

    // "mstp_extend": 22/15/20 on a bridge at 20/15/7 sets max age and hops.
    std::vector<uint8_t> ext(1004, 0);
    ext[0] = 22;
    ext[2] = 15;
    ext[4] = 20;
    load(FL_MstpExtendConfigHandler, ext);
    ASSERT_EQ(FE_Mstp_GetBridgeParam(0, &b), 0);
    EXPECT_EQ(b.maxAge, 22);
    EXPECT_EQ(b.forwardDelay, 15);
    EXPECT_EQ(b.maxHops, 20);
    EXPECT_EQ(save(FL_MstpExtendConfigHandler), ext);
    // The factory record (all zero) changes nothing.
    load(FL_MstpExtendConfigHandler, std::vector<uint8_t>(1004, 0));
    ASSERT_EQ(FE_Mstp_GetBridgeParam(0, &b), 0);
    EXPECT_EQ(b.maxAge, 22);

    // An all-zero "mstp" stops MSTP.
    load(FL_MstpConfigHandler, std::vector<uint8_t>(9987, 0));
    EXPECT_EQ(FE_Mstp_IsEnabled(), 0);
}

}  // namespace
