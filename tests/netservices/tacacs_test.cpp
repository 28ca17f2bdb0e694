// TACACS+ client: the server table and its item, the packet codec, and
// logins against a TACACS+ server in a peer namespace.
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <future>
#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <sstream>

#include "netservices/login.h"
#include "netservices/net_util.h"
#include "netservices/tacacs.h"
#include "platform/clock.h"
#include "tests/core/log_capture.h"
#include "tests/netservices/item_access.h"
#include "tests/netservices/peer_net.h"
#include "tests/support/test_board.h"

namespace {

void clear_servers() {
    while (tacacs_server_delete_by_index(0) == 0) {
    }
}

TEST(TacacsTable, KeptInPriorityOrderWithUniqueAddressAndPriority) {
    clear_servers();
    struct Case {
        const char* address;
        uint16_t priority;
        int answer;
    };
    const Case cases[] = {
        {"10.0.0.10", 10, 0},
        {"10.0.0.5", 5, 0},   // goes first
        {"10.0.0.6", 5, TACACS_E_FULL},
    };
    for (const Case& c : cases) EXPECT_EQ(tacacs_server_add(c.address, "k", c.priority, 0, 3), c.answer) << c.address;
    char addr[16];
    uint16_t prio = 0, port = 1;
    uint8_t timeout = 0;
    ASSERT_EQ(tacacs_server_get(addr, &prio, &port, &timeout, 0), 0);
    EXPECT_STREQ(addr, "10.0.0.5");
    EXPECT_EQ(prio, 5);
    EXPECT_EQ(tacacs_server_get(addr, &prio, &port, &timeout, 2), TACACS_E_NOT_FOUND);
    EXPECT_EQ(tacacs_server_delete("10.0.0.7"), TACACS_E_NOT_FOUND);
    ASSERT_EQ(tacacs_server_delete("10.0.0.5"), 0);
    EXPECT_EQ(tacacs_server_add("10.0.0.10", "k", 1, 0, 3), TACACS_E_ADDRESS_USED);
    EXPECT_EQ(tacacs_server_add("10.0.0.11", "k", 10, 0, 3), TACACS_E_PRIORITY_USED);
    EXPECT_EQ(tacacs_server_add("10.0.0.11", std::string(20, 'k').c_str(), 11, 0, 3), -4);  // no room for the NUL
    EXPECT_EQ(tacacs_server_delete_by_index(1), TACACS_E_INDEX);
    EXPECT_EQ(tacacs_server_delete_by_index(-1), TACACS_E_INDEX);
    ASSERT_EQ(tacacs_server_delete_by_index(0), 0);
    EXPECT_EQ(tacacs_server_get(addr, &prio, &port, &timeout, 0), TACACS_E_INDEX);
    EXPECT_EQ(tacacs_server_count_get(), 0);
}

// Each case starts from 10.0.0.1 (priority 1, key "one") and 10.0.0.2
// (priority 5, key "two") and replaces one entry.
TEST(TacacsTable, ReplaceKeepsTheEntryUnlessTheNewValuesFit) {
    struct Case {
        int index;
        const char* address;
        const char* key;  // null: keep
        uint16_t priority;
        int answer;
        const char* first;  // the entries' addresses and keys afterwards
        const char* second;
    };
    const std::string long_key(20, 'k');  // no room for the NUL
    const Case cases[] = {
        {0, "10.0.0.3", nullptr, 2, 0, "10.0.0.3/one", "10.0.0.2/two"},
        {0, "10.0.0.1", "new", 9, 0, "10.0.0.2/two", "10.0.0.1/new"},  // re-sorted
        {1, "10.0.0.1", nullptr, 7, TACACS_E_ADDRESS_USED, "10.0.0.1/one", "10.0.0.2/two"},
        {1, "10.0.0.4", nullptr, 1, TACACS_E_PRIORITY_USED, "10.0.0.1/one", "10.0.0.2/two"},
        {2, "10.0.0.4", nullptr, 3, TACACS_E_INDEX, "10.0.0.1/one", "10.0.0.2/two"},
        {1, "10.0.0.4", "", 5, 0, "10.0.0.1/one", "10.0.0.4/"},
        {1, "10.0.0.4", long_key.c_str(), 5, -4, "10.0.0.1/one", "10.0.0.2/two"},
    };
    for (const Case& c : cases) {
        clear_servers();
        ASSERT_EQ(tacacs_server_add("10.0.0.1", "one", 1, 49, 3), 0);
        ASSERT_EQ(tacacs_server_add("10.0.0.2", "two", 5, 49, 3), 0);
        EXPECT_EQ(tacacs_server_replace(c.index, c.address, c.key, c.priority, 4949, 7), c.answer) << c.address;
        uint8_t table[TACACS_TABLE_SIZE];
        tacacs_server_table_get(table);
        for (int i = 0; i < 2; ++i) {
            const char* e = reinterpret_cast<const char*>(table + i * TACACS_ENTRY_SIZE);
            EXPECT_EQ(std::string(e) + "/" + (e + TACACS_ADDR_SIZE + 2), i ? c.second : c.first) << c.address;
        }
    }
    clear_servers();
}

TEST(TacacsTable, ItemBytes) {
    clear_servers();
    ASSERT_EQ(tacacs_server_add("10.1.2.3", "secret", 7, 4949, 5), 0);
    ASSERT_EQ(tacacs_server_add("192.168.10.200", "", 2, 0, 9), 0);
    tacacs_auth_mode_set(TACACS_MODE_FIRST);
    std::vector<uint8_t> want(86, 0);
    want[0] = 2;  // mode
    want[1] = 2;  // count
    auto entry = [&want](size_t at, const char* addr, uint16_t prio, const char* key, uint16_t port, uint8_t to) {
        std::memcpy(&want[at], addr, std::strlen(addr));
        want[at + 16] = uint8_t(prio);
        want[at + 17] = uint8_t(prio >> 8);
        std::memcpy(&want[at + 18], key, std::strlen(key));
        want[at + 38] = uint8_t(port);
        want[at + 39] = uint8_t(port >> 8);
        want[at + 40] = to;
    };
    entry(2, "192.168.10.200", 2, "", 0, 9);
    entry(44, "10.1.2.3", 7, "secret", 4949, 5);
    std::vector<uint8_t> saved = nettest::save_item(tacplus_serializer);
    EXPECT_EQ(saved, want);
    EXPECT_EQ(tacplus_serializer(SERIALIZE_OP_VERSION, nullptr), int(0x88740003));
    // Loading restores what was saved.
    clear_servers();
    tacacs_auth_mode_set(TACACS_MODE_LOCAL);
    ASSERT_EQ(nettest::load_item(tacplus_serializer, saved), 86);
    EXPECT_EQ(tacacs_auth_mode_get(), TACACS_MODE_FIRST);
    EXPECT_EQ(nettest::save_item(tacplus_serializer), want);
    // A count beyond two entries is refused.
    saved[1] = 3;
    EXPECT_EQ(nettest::load_item(tacplus_serializer, saved), -1);
    clear_servers();
    tacacs_auth_mode_set(TACACS_MODE_LOCAL);
}

TEST(TacacsCodec, ReplyLengthsMustAddUp) {
    struct Case {
        std::vector<uint8_t> body;
        bool ok;
        uint8_t status;
        const char* msg;
    };
    const Case cases[] = {
        {{1, 0, 0, 0, 0, 0}, true, TAC_STATUS_PASS, ""},
        {{5, 0, 0, 2, 0, 1, 'h', 'i', 'x'}, true, TAC_STATUS_GETPASS, "hi"},
        {{5, 0, 0, 2, 0, 1, 'h', 'i'}, false, 0, ""},           // data missing
        {{5, 0, 0, 2, 0, 0, 'h', 'i', 'x'}, false, 0, ""},      // a byte too many
        {{5, 0, 0}, false, 0, ""},
    };
    for (const Case& c : cases) {
        tac_reply r{};
        EXPECT_EQ(tac_reply_parse(c.body, &r), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(r.status, c.status);
        EXPECT_STREQ(r.server_msg, c.msg);
    }
    tac_header h;
    const uint8_t good[12] = {0xc1, 1, 2, 0, 1, 2, 3, 4, 0, 1, 0, 0};
    ASSERT_TRUE(tac_header_parse(good, &h));
    EXPECT_EQ(h.session_id, 0x01020304u);
    EXPECT_EQ(h.length, 0x10000u);
    const uint8_t too_big[12] = {0xc0, 1, 2, 0, 1, 2, 3, 4, 0, 1, 0, 1};
    const uint8_t old_major[12] = {0xb0, 1, 2, 0, 1, 2, 3, 4, 0, 0, 0, 6};
    EXPECT_FALSE(tac_header_parse(too_big, &h));
    EXPECT_FALSE(tac_header_parse(old_major, &h));
}

TEST(TacacsCodec, ObfuscationPadChainsMd5Blocks) {
    // Pad of RFC 8907: MD5(id, key, version, seq), then each block chained.
    tac_header h{0xc0, 1, 1, 0, 0x11223344, 40};
    std::vector<uint8_t> body(40, 0);
    tac_crypt(h, body, "k");
    uint8_t b1[16], b2[16];
    tac_md5_pad(0x11223344, "k", 0xc0, 1, nullptr, b1);
    tac_md5_pad(0x11223344, "k", 0xc0, 1, b1, b2);
    EXPECT_TRUE(std::equal(b1, b1 + 16, body.begin()));
    EXPECT_TRUE(std::equal(b2, b2 + 16, body.begin() + 16));
    tac_crypt(h, body, "k");
    EXPECT_EQ(body, std::vector<uint8_t>(40, 0));
}

// Processes whose command line holds every one of the words (zombies
// have none).
int processes_with(std::initializer_list<std::string> words) {
    int n = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
        // Plain reads: a process that ends meanwhile fails them quietly.
        std::string cmd;
        const int fd = open((e.path() / "cmdline").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        char buf[4096];
        for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) cmd.append(buf, size_t(n));
        close(fd);
        bool all = !cmd.empty();
        for (const std::string& w : words) all = all && cmd.find(w) != std::string::npos;
        n += all ? 1 : 0;
    }
    return n;
}

// Logins against the test server on the peer.
class TacacsWire : public nettest::PeerNet {
protected:
    void SetUp() override {
        PeerNet::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        clear_servers();
        login_settings_in_force_set(1);
        record_ = "/tmp/tacrec_" + std::to_string(getpid());
        std::remove(record_.c_str());
    }
    void TearDown() override {
        servers_.clear();
        clear_servers();
        tacacs_auth_mode_set(TACACS_MODE_LOCAL);
        plat_clock_set_scale(1);
        std::remove(record_.c_str());
    }
    // One server process listening on each PORT[:MODE] given.
    void serve(const std::string& ports) {
        std::string serves;
        std::string rest = ports;
        while (!rest.empty()) {
            size_t sp = rest.find(' ');
            serves += " --serve " + rest.substr(0, sp);
            rest = sp == std::string::npos ? "" : rest.substr(sp + 1);
        }
        servers_.push_back(start_peer("python3 " + nettest::script_dir() + "/tacacs_server.py --listen " +
                                          nettest::PEER_ADDR + " --key tk3y --user alice:wonder --record " + record_ +
                                          serves,
                                      "ready"));
    }
    std::string record() {
        std::ifstream f(record_);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    std::string record_;
    std::vector<std::unique_ptr<testsupport::Child>> servers_;
};

TEST_F(TacacsWire, AnswersOfOneServer) {
    struct Case {
        const char* mode;
        const char* user;
        const char* password;
        int answer;
    };
    const Case cases[] = {
        {"", "alice", "wonder", TACACS_ACCEPT},
        {"", "alice", "wonder!", TACACS_REJECT},
        {"", "bob", "wonder", TACACS_REJECT},
        {"getpass-first", "alice", "wonder", TACACS_ACCEPT},
        {"bad-seq", "alice", "wonder", TACACS_REJECT},
        {"bad-session", "alice", "wonder", TACACS_REJECT},
        {"big-body", "alice", "wonder", TACACS_REJECT},
        {"plain", "alice", "wonder", TACACS_REJECT},
        {"minor-version", "alice", "wonder", TACACS_REJECT},
    };
    std::string ports;
    for (size_t i = 0; i < std::size(cases); ++i) ports += std::to_string(4900 + i) + ":" + cases[i].mode + " ";
    ports.pop_back();
    serve(ports);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        ASSERT_EQ(tacacs_server_add(nettest::PEER_ADDR, "tk3y", 1, uint16_t(4900 + i), 5), 0);
        EXPECT_EQ(tacacs_authenticate(c.user, c.password), c.answer) << c.mode << " " << c.user << " " << c.password;
        clear_servers();
    }
    // Every packet the client sent was obfuscated, from port "tty10".
    std::string rec = record();
    EXPECT_NE(rec.find("start user= port=tty10 rem="), std::string::npos) << rec;
    EXPECT_EQ(rec.find("flags=1"), std::string::npos) << rec;
    EXPECT_NE(rec.find("flags=0"), std::string::npos) << rec;
}

TEST_F(TacacsWire, ServersAreAskedInPriorityOrderUntilOneIsReached) {
    plat_clock_set_scale(20);
    serve("4949");
    // Priority 1: nobody on the link (time-out); 2: the peer refuses the
    // port; 3: the server, which decides.
    ASSERT_EQ(tacacs_server_add(nettest::PEER_ADDR, "tk3y", 3, 4949, 2), 0);
    ASSERT_EQ(tacacs_server_add(nettest::SILENT_ADDR, "tk3y", 1, 4949, 1), 0);
    EXPECT_EQ(tacacs_authenticate("alice", "wonder"), TACACS_ACCEPT);
    EXPECT_EQ(tacacs_authenticate("alice", "nope"), TACACS_REJECT);
    ASSERT_EQ(tacacs_server_delete(nettest::SILENT_ADDR), 0);
    ASSERT_EQ(tacacs_server_add(nettest::PEER_ADDR, "tk3y", 2, 4950, 2), TACACS_E_ADDRESS_USED);
    // No server reached: both silent or refusing.
    clear_servers();
    ASSERT_EQ(tacacs_server_add(nettest::SILENT_ADDR, "tk3y", 1, 4949, 1), 0);
    ASSERT_EQ(tacacs_server_add(nettest::PEER_ADDR, "tk3y", 2, 4950, 2), 0);
    EXPECT_EQ(tacacs_authenticate("alice", "wonder"), TACACS_NO_SERVER);
    // Mode 2 then decides by the local account, mode 1 rejects.
    ASSERT_EQ(net_util_password_set("l0cal"), 1);
    tacacs_auth_mode_set(TACACS_MODE_FIRST);
    EXPECT_EQ(net_util_login_check("admin", "l0cal", LOGIN_CHANNEL_TELNET), LOGIN_ACCEPTED);
    tacacs_auth_mode_set(TACACS_MODE_ONLY);
    EXPECT_EQ(net_util_login_check("admin", "l0cal", LOGIN_CHANNEL_TELNET), LOGIN_REJECTED);
    // Positive control of mode 1 with the server reachable.
    clear_servers();
    ASSERT_EQ(tacacs_server_add(nettest::PEER_ADDR, "tk3y", 1, 4949, 2), 0);
    EXPECT_EQ(net_util_login_check("alice", "wonder", LOGIN_CHANNEL_SSH), LOGIN_ACCEPTED);
}

TEST_F(TacacsWire, ServerWithoutKeyIsNeverAsked) {
    logtest::Capture log;
    serve("4949");
    ASSERT_EQ(tacacs_server_add(nettest::PEER_ADDR, "", 1, 4949, 2), 0);
    EXPECT_EQ(tacacs_authenticate("alice", "wonder"), TACACS_NO_SERVER);
    EXPECT_EQ(record(), "");
    bool logged = std::any_of(log.records.begin(), log.records.end(),
                              [](const logtest::Record& r) { return r.text.find("no key") != std::string::npos; });
    EXPECT_TRUE(logged);
    // Positive control: with its key the same server answers.
    clear_servers();
    ASSERT_EQ(tacacs_server_add(nettest::PEER_ADDR, "tk3y", 1, 4949, 2), 0);
    EXPECT_EQ(tacacs_authenticate("alice", "wonder"), TACACS_ACCEPT);
}

// A server that sends its reply one byte every 30 s of the board's time
// gains no time by it: the reply is read within 180 s in all, so the login
// is refused long before the last byte (which would have let it in).
TEST_F(TacacsWire, AReplyTrickledByteByByteIsRefusedAfter180Seconds) {
    plat_clock_set_scale(60);
    serve("4949:trickle");
    ASSERT_EQ(tacacs_server_add(nettest::PEER_ADDR, "tk3y", 1, 4949, 5), 0);
    EXPECT_EQ(tacacs_authenticate("alice", "wonder"), TACACS_REJECT);
    EXPECT_EQ(record().find("continue"), std::string::npos) << "the client gave up before the reply was whole";
}

// A silent server: the login's grace time runs while it is asked, and the
// login ends when the grace time does, not 180 s later. The board's clock
// stands still but for the test's steps.
TEST_F(TacacsWire, ASilentServerHoldsALoginNoLongerThanItsGraceTime) {
    serve("4949:silent");
    ASSERT_EQ(tacacs_server_add(nettest::PEER_ADDR, "tk3y", 1, 4949, 5), 0);
    tacacs_auth_mode_set(TACACS_MODE_ONLY);
    plat_clock_set_scale(0);
    const uint64_t grace_end = plat_time_us() + 60 * 1000000ull;
    std::future<int> login = std::async(std::launch::async, [grace_end] {
        return net_util_login_check("alice", "wonder", LOGIN_CHANNEL_TELNET, nullptr, grace_end);
    });
    ASSERT_TRUE(testsupport::within([&] { return record().find("start") != std::string::npos; }, 30000))
        << "the server was asked";
    plat_clock_advance(59 * 100);
    EXPECT_EQ(login.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout) << "within the grace";
    plat_clock_advance(2 * 100);
    const bool ended = login.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    if (!ended) plat_clock_advance(200 * 100);  // let it go
    EXPECT_TRUE(ended) << "the login ended at its grace time";
    EXPECT_EQ(login.get(), LOGIN_REJECTED);
}

// The server started through "ip netns exec" ends with the test's handle
// on it, not only the shell that started it.
TEST_F(TacacsWire, ServerProcessEndsWithTheTest) {
    serve("4949");
    ASSERT_GE(processes_with({"python3", "tacacs_server.py", record_}), 1);
    servers_.clear();
    EXPECT_TRUE(testsupport::eventually([&] { return processes_with({"tacacs_server.py", record_}) == 0; }));
}

}  // namespace
