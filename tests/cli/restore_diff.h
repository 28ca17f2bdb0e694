// What the restore's differential tests share: the outcome of a restore
// (answer, running configuration, saved settings, chip registers), where
// two outcomes part, the texts a seed makes from the lines the running
// configuration prints, and the pairs of texts that once parted a board
// that ran A before B from one that ran B alone.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fw_image.h"

namespace restorediff {

// What a restore leaves: its answer, the running configuration (secrets
// included, as a backup holds them), the saved settings' variables and the
// chip registers that hold a setting.
struct Outcome {
    int code = 0;
    std::string message;
    std::string running;
    std::map<std::string, std::string> saved;
    std::map<unsigned, uint64_t> regs;
};

inline std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, sep);)
        if (!part.empty()) out.push_back(part);
    return out;
}

// The NVRAM region's variables of a flash image ("name=value", NUL-ended,
// after a 20-byte header whose second word is the length).
inline std::map<std::string, std::string> saved_variables(const std::string& flash) {
    std::map<std::string, std::string> vars;
    if (flash.size() < testsupport::kNvram + 20) return vars;
    const std::string region = flash.substr(testsupport::kNvram, testsupport::kNvramSize);
    uint32_t len = 0;
    for (int i = 0; i < 4; ++i) len |= uint32_t(uint8_t(region[size_t(4 + i)])) << (8 * i);
    if (len > region.size()) len = uint32_t(region.size());
    for (const std::string& var : split(region.substr(20, len - 20), '\0')) {
        const size_t eq = var.find('=');
        if (eq != std::string::npos) vars[var.substr(0, eq)] = var.substr(eq + 1);
    }
    return vars;
}

// Where two outcomes part, in words; empty when they are alike.
inline std::string differences(const Outcome& x, const Outcome& y) {
    std::string d;
    if (x.code != y.code) d += "answer " + std::to_string(x.code) + " vs " + std::to_string(y.code) + "\n";
    if (x.message != y.message) d += "message:\n" + x.message + "\nvs\n" + y.message + "\n";
    if (x.running != y.running) d += "running configuration:\n" + x.running + "\nvs\n" + y.running + "\n";
    std::set<std::string> names;
    for (const auto& [n, v] : x.saved) names.insert(n);
    for (const auto& [n, v] : y.saved) names.insert(n);
    for (const std::string& n : names) {
        const auto a = x.saved.find(n), b = y.saved.find(n);
        const std::string va = a == x.saved.end() ? "<none>" : a->second, vb = b == y.saved.end() ? "<none>" : b->second;
        if (va != vb) d += "saved " + n + ": " + va.substr(0, 200) + " vs " + vb.substr(0, 200) + "\n";
    }
    std::set<unsigned> regs;
    for (const auto& [r, v] : x.regs) regs.insert(r);
    for (const auto& [r, v] : y.regs) regs.insert(r);
    for (unsigned r : regs) {
        const auto a = x.regs.find(r), b = y.regs.find(r);
        if (a == x.regs.end() || b == y.regs.end() || a->second != b->second) {
            char line[96];
            std::snprintf(line, sizeof line, "register 0x%04x: 0x%llx vs 0x%llx\n", r,
                          a == x.regs.end() ? 0ull : static_cast<unsigned long long>(a->second),
                          b == y.regs.end() ? 0ull : static_cast<unsigned long long>(b->second));
            d += line;
        }
    }
    return d;
}

// ---------------------------------------------------------------- texts

// Lines of the running configuration's commands: each feature a few ways,
// drawn by a seed. The VLANs and ports are few, so that texts often meet on
// them (a PVID, a static group or the relay on a VLAN another text leaves
// out).
class Texts {
public:
    explicit Texts(uint32_t seed) : rng_(seed) {}

    std::string text() {
        std::vector<std::string> l;
        std::vector<int> vlans;
        for (int v : {10, 20, 30})
            if (coin(2)) vlans.push_back(v);
        for (int v : vlans) l.push_back("vlan add number " + n(v));
        auto vlan = [&] { return vlans.empty() || coin(6) ? 40 : vlans[pick(vlans.size())]; };
        if (coin(2)) l.push_back("vlan port ports port-configure " + n(vlan()) + " untagged " + ports());
        if (coin(2)) l.push_back("vlan port ports port-configure " + n(vlan()) + " tagged " + ports());
        if (coin(2)) l.push_back("vlan port ports pvid " + n(vlan()) + " " + ports());
        if (coin(4)) l.push_back("vlan ingress drop");
        if (coin(3)) l.push_back("link-aggregation addport lag 1 port 21-22");
        const int mode = int(pick(3));
        if (mode == 1) l.push_back("spanning-tree forceversion 8021w");
        if (mode == 2) l.push_back("spanning-tree forceversion 8021s");
        if (mode && coin(2)) l.push_back("spanning-tree priority 4096");
        if (mode && coin(2)) l.push_back("spanning-tree port force-p2plink disable ports 5");
        if (mode && coin(3)) l.push_back("spanning-tree port cost 500 ports 10-11");
        if (mode == 2 && coin(2)) l.push_back("spanning-tree mst instance add vlan " + n(vlan()) + " mstpid 5");
        if (mode == 2 && coin(3)) l.push_back("spanning-tree mst bridgepri 5 8192");
        if (coin(3)) {
            l.push_back("dot1x enable");
            l.push_back("dot1x port-control enable port 3-4");
        }
        if (coin(3)) {
            l.push_back("set igmp enable");
            if (coin(2)) l.push_back("set igmp router-port ports 4");
        }
        if (coin(3))
            l.push_back("set static-mcast name g1 add vid " + n(vlan()) + " mac 01-00-5e-01-02-03 member port 3");
        if (coin(3)) {
            l.push_back("network dhcp-relay mode enable");
            l.push_back("network dhcp-relay server 10.1.1.1");
            l.push_back("network dhcp-relay vlan " + n(vlan()) + " add");
        }
        if (coin(4)) l.push_back("network mgmt-vlan " + n(vlan()));
        if (coin(2)) l.push_back("network sysinfo sysname " + std::string(coin(2) ? "m1" : "m2"));
        if (coin(2)) {
            l.push_back("snmp group add netops version 2 access rw");
            l.push_back("snmp user add ops group netops version 2");
            l.push_back("snmp community add private-" + n(int(pick(3))) + " group netops mgmt-ip 10.0.0.1");
        }
        if (coin(3)) l.push_back("snmp notify enable");
        if (coin(2)) {
            l.push_back("log log-server name syslog1 add ipaddr 10.0.0.9 port 514 facility 1");
            l.push_back("log logging-target server name syslog1 enable log-level error");
        }
        if (coin(3)) l.push_back("sntp server ipaddr 10.0.0.8");
        if (coin(3)) l.push_back("sntp timezone 28");
        if (coin(3)) l.push_back("mgmt-accesslist ipaddr 10.0.0.1");
        if (coin(3)) l.push_back("port-all portsec-lockmode static");
        if (coin(3)) l.push_back("qos qos-advanced dscp");
        if (coin(3)) l.push_back("qos scheduling strict");
        if (coin(3)) l.push_back("port-all storm-control broadcast 1024");
        if (coin(3)) {
            l.push_back("monitor enable");
            l.push_back("monitor des 1 probetype ingress src 2");
        }
        if (coin(3)) l.push_back("bridge aging-time " + n(coin(2) ? 77 : 120));
        std::string t;
        for (const std::string& line : l) t += line + "\n";
        // Interface blocks, as the running configuration writes them.
        if (coin(2)) t += "interface 7\n admin-mode disable\n exit\n";
        if (coin(3)) t += "interface 6\n spanning-tree cost 20000\n exit\n";
        if (coin(3)) t += "interface 8\n storm-control all-cast 1024\n exit\n";
        if (coin(3)) t += "interface 9\n port-security lock-mode static\n exit\n";
        return t;
    }

    // Texts that a restore refuses: one line that the reading refuses, or
    // one that only its running finds wrong.
    std::string refused(const std::string& text) {
        if (coin(2)) return text + "vlan add number 5000\n";
        return text + "log log-server name abcdefghijklmnopq add ipaddr 10.0.0.9 port 514 facility 1\n";
    }

    bool coin(int odds) { return pick(size_t(odds)) == 0; }
    size_t pick(size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(rng_); }

private:
    static std::string n(int v) { return std::to_string(v); }
    std::string ports() {
        static const char* const lists[] = {"5-8", "1", "3,12", "24,g1", "9-11"};
        return lists[pick(5)];
    }
    std::mt19937 rng_;
};

// ---------------------------------------------------------------- pairs

struct Pair {
    std::string name;
    std::string a, b;
    // Done between A and B on board X: what a page or the agent sets and no
    // line carries.
    void (*between)() = nullptr;
    // When set, B is made from board X's backup after A (its running
    // configuration, secrets included): as a user edits a backup.
    std::string (*edit)(const std::string& backup) = nullptr;
};

inline std::string without_line(const std::string& text, const std::string& line) {
    std::string t = text;
    const size_t at = t.find(line + "\n");
    if (at != std::string::npos) t.erase(at, line.size() + 1);
    return t;
}

// The cases, which once parted the two boards.
// `uncarried` sets what no line carries on the board (null: the pairs
// that need it are left out).
inline std::vector<Pair> named_pairs(void (*uncarried)()) {
    const std::string first =
        "network sysinfo sysname lab-switch\n"
        "vlan add number 10\n"
        "vlan port ports port-configure 10 untagged 5-8\n"
        "vlan port ports pvid 10 5-8\n"
        "vlan port ports port-configure 10 tagged 24,g1\n"
        "link-aggregation addport lag 1 port 21-22\n"
        "spanning-tree forceversion 8021w\n"
        "snmp group add netops version 2 access rw\n"
        "snmp user add ops group netops version 2\n"
        "snmp community add private-7 group netops mgmt-ip 192.168.1.10\n"
        "snmp notify enable\n"
        "log log-server name syslog1 add ipaddr 192.168.1.10 port 514 facility 1\n"
        "log logging-target server name syslog1 enable log-level error\n";
    std::string without10 = first;
    without10.erase(without10.find("vlan add number 10\n"), std::string("vlan add number 10\n").size());
    const std::string mgmt20 =
        "vlan add number 20\n"
        "vlan port ports port-configure 20 untagged 1\n"
        "vlan port ports pvid 20 1\n"
        "network mgmt-vlan 20\n";
    const std::string relay30 =
        "vlan add number 30\n"
        "network dhcp-relay mode enable\n"
        "network dhcp-relay server 10.1.1.1\n"
        "network dhcp-relay vlan 30 add\n";
    const std::string rstp =
        "spanning-tree forceversion 8021w\n"
        "spanning-tree priority 4096\n"
        "spanning-tree port force-p2plink disable ports 5\n";
    std::vector<Pair> pairs = {
        {"PVIDs of a VLAN left out of the backup (4)", first, "", nullptr,
         [](const std::string& b) { return without_line(b, "vlan add number 10"); }},
        {"relay VLAN left out of the backup (3)", relay30, "", nullptr,
         [](const std::string& b) { return without_line(b, "vlan add number 30"); }},
        {"the backup again, refused while running after a mode change (6)", rstp, "", nullptr,
         [](const std::string& b) {
             return without_line(b, "spanning-tree forceversion 8021w") + "spanning-tree forceversion 8021s\n" +
                    "log log-server name abcdefghijklmnopq add ipaddr 10.0.0.9 port 514 facility 1\n";
         }},
        {"management VLAN left out (1)", mgmt20, "network mgmt-vlan 20\nnetwork sysinfo sysname m2\n"},
        {"relay VLAN when the VLANs change (2)", relay30, relay30 + "vlan add number 31\n"},
        {"relay VLAN, a restore refused while it runs (2)", relay30,
         relay30 + "vlan add number 31\n" +
             "log log-server name abcdefghijklmnopq add ipaddr 10.0.0.9 port 514 facility 1\n"},
        {"relay VLAN left out (3)", relay30, "network dhcp-relay mode enable\nnetwork dhcp-relay vlan 30 add\n"},
        {"PVIDs of a VLAN left out (4)", first, without10},
        {"PVIDs of a VLAN left out, twice (4)", without10, without10},
        {"refused while running after a mode change (6)", rstp,
         rstp + "spanning-tree forceversion 8021s\n"
                "log log-server name abcdefghijklmnopq add ipaddr 10.0.0.9 port 514 facility 1\n"},
        {"deleting the management VLAN (7)", mgmt20, mgmt20 + "vlan delete 20\n"},
    };
    if (uncarried) {
        const std::string more = "snmp community add public-2 group netops mgmt-ip 192.168.1.11\n";
        pairs.push_back({"what no line carries, own text (5)", first, first, uncarried});
        pairs.push_back({"what no line carries, one more line (5)", first, first + more, uncarried});
        pairs.push_back({"what no line carries, the backup itself (5)", first, "", uncarried,
                         [](const std::string& b) { return b; }});
        pairs.push_back({"what no line carries, the backup with one more community (5)", first, "", uncarried,
                         [](const std::string& b) {
                             return b + "snmp community add public-2 group netops mgmt-ip 192.168.1.11\n";
                         }});
    }
    return pairs;
}

// One pair on a board that can start anew (`fresh`), restore a text and
// tell its outcome: X runs A then B, Y runs B alone; a refused B must
// leave X as A left it.
template <class Board>
void check(Board& board, Pair p) {
    // X: A, then B.
    board.fresh();
    const auto a = board.restore(p.a);
    if (p.between) p.between();
    const Outcome after_a = board.outcome(a);
    if (p.edit) p.b = p.edit(after_a.running);
    SCOPED_TRACE(p.name + "\n--- A:\n" + p.a + "--- B:\n" + p.b);
    const Outcome x = board.outcome(board.restore(p.b));
    // Y: B from the factory settings.
    board.fresh();
    const Outcome y = board.outcome(board.restore(p.b));
    if (y.code != 0) {
        // A refused B leaves X as A left it, and Y as new.
        Outcome kept = after_a;
        kept.code = x.code;
        kept.message = x.message;
        EXPECT_EQ(differences(x, kept), "") << "a refused B moved board X";
        EXPECT_EQ(x.code, y.code) << x.message << "\nvs\n" << y.message;
        return;
    }
    EXPECT_EQ(differences(x, y), "") << "board X (A then B) vs board Y (B from its factory settings)";
}

}  // namespace restorediff
