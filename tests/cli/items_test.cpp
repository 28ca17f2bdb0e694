// The table of the settings items each configuration command changes,
// against the tree and against a booted switchfw: every configure and
// interface action has a row naming real items, and a line of each command,
// run on the console and saved, moves no item's saved image that its row
// does not name.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/settings_items.h"
#include "cli/xcmd_items.h"
#include "cli/xcmd_tree.h"
#include "tests/cli/console_helpers.h"
#include "tests/support/console_login.h"
#include "tests/support/fw_image.h"

namespace {

using clitest::board_args;
using clitest::command;
using testsupport::Child;

// These are the prompts that command() is given to wait for, so they must match the console's text
// exactly, with the blank at the end.
constexpr const char* kGlobal = "Switch# ";
constexpr const char* kConfig = "Switch(Config)# ";

// The set serves two purposes: it tells whether a row names a real item, and it picks the item
// variables out of the saved flash.
std::set<std::string> item_names() {
    int count = 0;
    const settings_item_def* defs = settings_item_defs(&count);
    std::set<std::string> names;
    for (int i = 0; i < count; ++i) names.insert(defs[i].name);
    return names;
}

// Empty parts are dropped, so "a,,b" gives two parts and an empty text gives none. A row with an
// empty item list therefore names nothing, and runs of NUL bytes in the flash region vanish when
// it is split at NUL.
std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, sep);)
        if (!part.empty()) out.push_back(part);
    return out;
}

// ---------------------------------------------------------------- the tree

// Every action under a mode's root, with the path of keywords and argument
// names that leads to it.
struct found_action {
    // Points into the command tree and owns nothing.
    const xcmd_action_desc* act;
    std::string path;
};

// Walks the tree depth first and appends to out. The type number decides which descriptor desc is
// cast to, so number and struct must agree in each case, here and in match(). A node type without
// a case ends the branch in silence, and the actions behind it would escape the row check.
void collect(const xcmd_node& n, const std::string& path, std::vector<found_action>& out, int depth = 0) {
    // The depth limit ends the walk even if nodes lead back to themselves; a node without ops has
    // nothing to follow.
    if (!n.ops || depth > 64) return;
    const std::string sep = path.empty() ? "" : " ";
    switch (n.ops->type) {
        case 0: {
            auto d = static_cast<const xcmd_alt_desc*>(n.desc);
            for (int i = 0; i < d->count; ++i) collect(d->pairs[i], path, out, depth + 1);
            return;
        }
        case 1:
        case 3: out.push_back({static_cast<const xcmd_action_desc*>(n.desc), path}); return;
        case 2: {
            auto d = static_cast<const xcmd_kwf_desc*>(n.desc);
            return collect(d->next, path + sep + d->keyword, out, depth + 1);
        }
        case 4: {
            auto d = static_cast<const xcmd_kw_desc*>(n.desc);
            return collect(d->next, path + sep + d->keyword, out, depth + 1);
        }
        // Word and line nodes share one descriptor type, so one case serves both; match() has to
        // separate them because they take different amounts of text.
        case 5:
        case 6: {
            auto d = static_cast<const xcmd_word_desc*>(n.desc);
            return collect(d->next, path + sep + d->name, out, depth + 1);
        }
        case 7: {
            auto d = static_cast<const xcmd_num_desc*>(n.desc);
            return collect(d->next, path + sep + d->name, out, depth + 1);
        }
        case 8: {
            auto d = static_cast<const xcmd_typed_desc*>(n.desc);
            return collect(d->next, path + sep + d->name, out, depth + 1);
        }
        case 9: {
            auto d = static_cast<const xcmd_choice_desc*>(n.desc);
            // All entries of a choice lead to the same next node, so they become one path element:
            // entries on and off give "{on|off}", and the actions behind them are collected once.
            std::string words;
            for (int i = 0; i < d->count; ++i)
                words += std::string(i ? "|" : "") + static_cast<const xcmd_entry_desc*>(d->choices[i].desc)->keyword;
            return collect(d->next, path + sep + "{" + words + "}", out, depth + 1);
        }
        default: return;
    }
}

std::vector<found_action> actions_of(const xcmd_mode& m) {
    std::vector<found_action> out;
    collect(m.root, "", out);
    return out;
}

// The action a line of the mode reaches: keywords and choices taken whole,
// an argument node takes one word (a line or rest-of-line node the rest),
// alternatives in the tree's order as the walk tries them.
const xcmd_action_desc* match(const xcmd_node& n, const std::vector<std::string>& w, size_t i, int depth = 0) {
    if (!n.ops || depth > 64) return nullptr;
    switch (n.ops->type) {
        // Each pair is tried from the same word index, so a branch that fails further down costs
        // nothing and the next pair starts afresh. The first pair that reaches an action wins,
        // which makes the order of the pairs matter.
        case 0: {
            auto d = static_cast<const xcmd_alt_desc*>(n.desc);
            for (int k = 0; k < d->count; ++k)
                if (const xcmd_action_desc* a = match(d->pairs[k], w, i, depth + 1)) return a;
            return nullptr;
        }
        // An action counts only when all words are used up. A line with words left over falls back
        // to the alternatives above it.
        case 1:
        case 3: return i == w.size() ? static_cast<const xcmd_action_desc*>(n.desc) : nullptr;
        case 2: {
            auto d = static_cast<const xcmd_kwf_desc*>(n.desc);
            return i < w.size() && w[i] == d->keyword ? match(d->next, w, i + 1, depth + 1) : nullptr;
        }
        case 4: {
            auto d = static_cast<const xcmd_kw_desc*>(n.desc);
            return i < w.size() && w[i] == d->keyword ? match(d->next, w, i + 1, depth + 1) : nullptr;
        }
        case 5: {
            auto d = static_cast<const xcmd_word_desc*>(n.desc);
            // Takes any word, without a check of its length.
            return i < w.size() ? match(d->next, w, i + 1, depth + 1) : nullptr;
        }
        case 6: {
            auto d = static_cast<const xcmd_word_desc*>(n.desc);
            // Needs at least one word and then jumps to the end of the line, so only an action can
            // still match behind it.
            return i < w.size() ? match(d->next, w, w.size(), depth + 1) : nullptr;
        }
        case 7: {
            auto d = static_cast<const xcmd_num_desc*>(n.desc);
            // Checks the characters only, not the base or the range. Words made of these letters,
            // such as "add", pass as well, so the order of the alternatives decides between such a
            // keyword and a number.
            if (i >= w.size() || w[i].find_first_not_of("0123456789abcdefABCDEFx") != std::string::npos) return nullptr;
            return match(d->next, w, i + 1, depth + 1);
        }
        case 8: {
            auto d = static_cast<const xcmd_typed_desc*>(n.desc);
            if (i >= w.size()) return nullptr;
            // The text is not converted: a list such as "9-11" is passed over as it stands. A node
            // that takes the rest of the line ends the words, any other uses up one.
            return match(d->next, w, d->rest_of_line == 1 ? w.size() : i + 1, depth + 1);
        }
        case 9: {
            auto d = static_cast<const xcmd_choice_desc*>(n.desc);
            if (i >= w.size()) return nullptr;
            // The entry decides only whether the word fits; whichever one it is, the search goes
            // on at the same next node.
            for (int k = 0; k < d->count; ++k)
                if (w[i] == static_cast<const xcmd_entry_desc*>(d->choices[k].desc)->keyword)
                    return match(d->next, w, i + 1, depth + 1);
            return nullptr;
        }
        default: return nullptr;
    }
}

TEST(CommandItems, EveryConfigureAndInterfaceActionHasARowOfKnownItems) {
    const std::set<std::string> names = item_names();
    for (const xcmd_mode* m : {&xcmd_mode_configure, &xcmd_mode_interface}) {
        const std::vector<found_action> found = actions_of(*m);
        // Guards against a walk that finds next to nothing, which would let the loop below pass
        // without checking anything.
        EXPECT_GT(found.size(), 10u) << m->name;
        for (const found_action& f : found) {
            // With SWFW_LIST_ACTIONS set in the environment, the test also prints the id and path
            // of each action it finds, which helps when rows have to be written.
            if (std::getenv("SWFW_LIST_ACTIONS")) std::printf("%d\t%s\n", f.act->id, f.path.c_str());
            // A row is found by handler and id together, so both must match the action in the
            // tree.
            const xcmd_command_items* row = xcmd_items_of(f.act->exec, f.act->id);
            if (!row) {
                ADD_FAILURE() << "no row for \"" << f.path << "\" (id " << f.act->id << ")";
                continue;
            }
            for (const std::string& item : split(row->items, ','))
                EXPECT_TRUE(names.count(item)) << "\"" << f.path << "\" names \"" << item << "\", no settings item";
        }
    }
}

// ---------------------------------------------------------------- the board

// The items' saved images as the state folder's flash holds them: the NVRAM
// region's variables ("name=value", NUL-ended, after a 20-byte header whose
// second word is the length), each by the item it belongs to (a text item's
// version sits in "<item>_ver").
std::map<std::string, std::string> saved_items(const std::string& flash_path, const std::set<std::string>& names) {
    // Only the region is read: the whole flash is megabytes.
    std::string region(testsupport::kNvramSize, '\0');
    std::ifstream f(flash_path, std::ios::binary);
    f.seekg(testsupport::kNvram);
    f.read(region.data(), std::streamsize(region.size()));
    // Cut to what was really read. A file that is missing or ends before the region leaves
    // nothing, and the function then returns an empty map.
    region.resize(size_t(f.gcount()));
    std::map<std::string, std::string> items;
    if (region.size() < 20) return items;
    uint32_t len = 0;
    // Puts the length together from bytes 4 to 7, lowest byte first, whatever the byte order of
    // the host: 2C 01 00 00 gives 0x12C, that is 300. The length includes the header, so 280 bytes
    // of variables follow.
    for (int i = 0; i < 4; ++i) len |= uint32_t(uint8_t(region[4 + i])) << (8 * i);
    // Keeps a length larger than the region, as an unwritten header could hold, from reaching past
    // what was read.
    if (len > region.size()) len = uint32_t(region.size());
    for (const std::string& var : split(region.substr(20, len - 20), '\0')) {
        // Only the first equals sign divides name and value, so a value may contain more of them.
        const size_t eq = var.find('=');
        if (eq == std::string::npos) continue;
        std::string name = var.substr(0, eq);
        // The ending is removed only if the full name is not an item itself: "abc_ver" counts for
        // "abc" unless an item "abc_ver" exists. The size check keeps a bare "_ver" from becoming
        // an empty name.
        if (!names.count(name) && name.size() > 4 && name.compare(name.size() - 4, 4, "_ver") == 0)
            name.resize(name.size() - 4);
        // An item's variables are joined in the order the region holds them, so a change in any of
        // them, the version included, changes the image.
        if (names.count(name)) items[name] += var + "\n";
    }
    return items;
}

// Setting moves to false lifts only the demand that something changes. The line must still leave
// alone the items its row does not name.
struct Case {
    const char* port;  // the interface block the line runs in; nullptr: configure mode
    const char* line;
    bool moves = true;  // the line changes some item (one that changes none proves nothing)
};

// Lines of every configure and interface command a backup holds, and their
// "no" forms, in an order where each finds what it needs (a VLAN, a running
// protocol) made by the ones before.
const Case kCases[] = {
    {nullptr, "bridge aging-time 77"},
    {nullptr, "log log-server name loghost add ipaddr 127.0.0.1 port 5514 facility 1"},
    {nullptr, "log logging-target server name loghost enable log-level error"},
    {nullptr, "log logging-target server name loghost enable log-level warning"},
    {nullptr, "log logging-target server name loghost enable log-level info"},
    {nullptr, "log logging-target server name loghost enable log-level debug"},
    {nullptr, "log log-server name loghost delete"},
    {nullptr, "log logging-target memory disable log-level error"},
    {nullptr, "log logging-target memory disable log-level warning"},
    {nullptr, "log logging-target memory disable log-level info"},
    {nullptr, "log logging-target memory enable log-level debug"},
    {nullptr, "log logging-target flash disable log-level error"},
    {nullptr, "log logging-target flash disable log-level warning"},
    {nullptr, "log logging-target flash enable log-level info"},
    {nullptr, "log logging-target flash enable log-level debug"},
    {nullptr, "log logging-target console disable log-level error"},
    {nullptr, "log logging-target console disable log-level warning"},
    {nullptr, "log logging-target console enable log-level info"},
    {nullptr, "log logging-target console disable log-level info"},
    {nullptr, "mgmt-accesslist ipaddr 10.0.0.1"},
    {nullptr, "mgmt-accesslist enable"},
    {nullptr, "mgmt-accesslist disable"},
    {nullptr, "monitor enable"},
    {nullptr, "monitor des 1 probetype ingress src 2"},
    {nullptr, "monitor disable"},
    {nullptr, "network sysinfo sysname items-name"},
    {nullptr, "network sysinfo syslocate lab"},
    {nullptr, "network sysinfo syscontact ops"},
    {nullptr, "network admin-timeout 0"},
    {nullptr, "network parms 10.1.2.3 255.255.255.0 0.0.0.0"},
    {nullptr, "vlan add number 5"},
    {nullptr, "network mgmt-vlan 5"},
    {nullptr, "network mgmt-vlan 1"},
    {nullptr, "network dhcp-relay mode enable"},
    {nullptr, "network dhcp-relay server 10.1.1.1"},
    {nullptr, "network dhcp-relay vlan 5 add"},
    {nullptr, "network dhcp-relay vlan 5 remove"},
    {nullptr, "network dhcp-relay mode disable"},
    {nullptr, "snmp functionality disable"},
    {nullptr, "snmp functionality enable"},
    {nullptr, "snmp notify disable"},
    {nullptr, "snmp engine-id hex_string 0102"},
    {nullptr, "snmp engine-id default"},
    {nullptr, "snmp group add g1 version 1 access ro"},
    {nullptr, "snmp group add g2 version 2 access rw"},
    {nullptr, "snmp group add g3 version 3 v3-auth yes access ro"},
    {nullptr, "snmp user add u1 group g1 version 1"},
    {nullptr, "snmp user add u2 group g2 version 2"},
    {nullptr, "snmp user add u3 group g3 version 3 none"},
    {nullptr, "snmp user add bob group g3 version 3 md5 key 12345678"},
    {nullptr, "snmp community add c2 group g1 mgmt-ip 127.0.0.1"},
    {nullptr, "snmp trapstation add 127.0.0.9 community t1 type both trap-version 2"},
    {nullptr, "snmp trapstation delete 127.0.0.9"},
    {nullptr, "snmp community delete c2"},
    {nullptr, "snmp user delete u1"},
    {nullptr, "snmp user delete u2"},
    {nullptr, "snmp group delete g2"},
    {nullptr, "port-all admin-mode disable"},
    {nullptr, "port-all admin-mode enable"},
    {nullptr, "port-all auto-negotiate disable"},
    {nullptr, "port-all auto-negotiate enable"},
    {nullptr, "port-all flow-control enable"},
    {nullptr, "port-all flow-control disable"},
    {nullptr, "port-all portsec-lockmode static"},
    {nullptr, "port-all portsec-lockmode dynamic max-entries 0"},
    {nullptr, "port-all portsec-lockmode none"},
    {nullptr, "port-all rate-limit ingress 1792"},
    {nullptr, "port-all rmon-counter disable", false},  // statistics rows stay, under creation
    {nullptr, "port-all rmon-counter enable"},
    {nullptr, "port-all speed 100hd"},
    {nullptr, "port-all speed 10hd"},
    {nullptr, "port-all speed 10fd"},
    {nullptr, "port-all speed 100fd"},
    {nullptr, "port-all storm-control broadcast 1024"},
    {nullptr, "port-all storm-control broadcast-multicast 1024"},
    {nullptr, "port-all storm-control broadcast-unknown 1024"},
    {nullptr, "port-all storm-control all-cast 1024"},
    {nullptr, "port-all storm-control disabled"},
    {nullptr, "qos qos-advanced dscp"},
    {nullptr, "qos cos priority 0 queue 4"},
    {nullptr, "qos dscp 44 queue 3"},
    {nullptr, "qos qos-advanced ip_precedence"},
    {nullptr, "qos ip-precedence 3 queue 4"},
    {nullptr, "qos port-based port 2 status enable"},
    {nullptr, "qos scheduling strict"},
    {nullptr, "qos scheduling wrr"},
    {nullptr, "qos wrr weight 5 queue 3"},
    {nullptr, "ssh disable"},
    {nullptr, "ssh enable"},
    {nullptr, "ssh changekey", false},
    {nullptr, "https enable"},
    {nullptr, "https disable"},
    {nullptr, "rmon event index 2 desc up event_type 4 community public owner admin"},
    {nullptr,
     "rmon alarm index 1 interval 30 interface 3 counter 3 sample_type delta start_type all rthreshold 500 "
     "fthreshold 20 reindex 2 feindex 0 owner admin"},
    {nullptr, "rmon del alarm index 1"},
    {nullptr, "rmon del event index 2"},
    {nullptr, "radius-server ip 10.0.0.5 key s3cret udpport 1812"},
    {nullptr, "static-address add 00-11-22-33-44-55 vid 1 port 3"},
    {nullptr, "static-address delete 00-11-22-33-44-55 vid 1"},
    {nullptr, "sntp daylight enable"},
    {nullptr, "sntp timezone 28"},
    {nullptr, "sntp server enable"},
    {nullptr, "sntp server ipaddr 127.0.0.9"},
    {nullptr, "sntp server polling 3"},
    {nullptr, "sntp localtime enable"},
    {nullptr, "sntp localtime localtime_date 2012 1 1 0 0 0", false},
    {nullptr, "tacplus add server 10.0.0.1 priority 5 key s3cret-key port 49 timeout 15"},
    {nullptr, "tacplus authen_type tacplus"},
    {nullptr, "tacplus authen_type local"},
    {nullptr, "tacplus del server 10.0.0.1"},
    {nullptr, "dot1x enable"},
    {nullptr, "dot1x port-control enable port 1-3"},
    {"2", "dot1x port-control disable"},
    {nullptr, "dot1x disable"},
    {nullptr, "set igmp enable"},
    {nullptr, "set igmp last-memberquery 3"},
    {nullptr, "set igmp last-membercount 4"},
    {nullptr, "set igmp query-interval 300"},
    {nullptr, "set igmp query-resinterval 20"},
    {nullptr, "set igmp robustness 3"},
    {nullptr, "set igmp router-port ports 4"},
    {"6", "set igmp-router-port enable"},
    {"6", "set igmp-router-port disable"},
    {nullptr, "set igmp-querier enable"},
    {nullptr, "set igmp-querier disable"},
    {nullptr, "set igmp-proxy enable"},
    {nullptr, "set igmp-proxy disable"},
    {nullptr, "set static-mcast name g1 add vid 1 mac 01-00-5e-01-02-03 member port 3"},
    {nullptr, "set static-mcast name g1 delete"},
    {nullptr, "set igmp disable"},
    {nullptr, "lldp enable"},
    {nullptr, "lldp adv-interval 40"},
    {nullptr, "lldp fast-startcnt 4"},
    {nullptr, "lldp hold 10"},
    {nullptr, "lldp notify-interval 20"},
    {nullptr, "lldp reinit-delay 5"},
    {nullptr, "lldp tx-delay 3"},
    {nullptr, "lldp mgmt-addrtxport ports 3,g1"},
    {"3", "lldp state tx"},
    {"3", "lldp notification enable"},
    {"3", "lldp tlvs-tx enable option basic sys-name"},
    {"3", "lldp tlvs-tx enable option 8021 vlanname"},
    {"3", "lldp tlvs-tx enable option 8023 frame-size"},
    {"3", "lldp tlvs-tx enable option basic port-desc"},
    {"3", "lldp tlvs-tx enable option basic sys-desc"},
    {"3", "lldp tlvs-tx enable option basic sys-capa"},
    {"3", "lldp tlvs-tx enable option 8021 pvid"},
    {"3", "lldp tlvs-tx enable option 8023 mac-phy"},
    {"3", "lldp tlvs-tx enable option 8023 power"},
    {"3", "lldp tlvs-tx enable option 8023 link-aggregation"},
    {nullptr, "lldp disable"},
    // LACP takes its port and system settings only while it runs.
    {nullptr, "link-aggregation addport lag 1 port 9-11"},
    {"11", "lacp priority 9"},
    {"11", "lacp admin 2"},
    {nullptr, "lacp-syspri system-priority 32768"},
    {nullptr, "link-aggregation delport lag 1 port 10"},
    {nullptr, "link-aggregation delport all lag 1"},
    {"16", "addport 2"},
    {"16", "delport 2"},
    {"3", "rmon-counter disable"},
    {"3", "rmon-counter enable"},
    {"4", "admin-mode disable"},
    {"4", "auto-negotiate disable"},
    {"4", "flow-control enable"},
    {"4", "qos port-based status enable"},
    {"5", "speed 10fd"},
    {"5", "speed 10hd"},
    {"5", "speed 100hd"},
    {"5", "speed 100fd"},
    {"g1", "speed 1000fd"},
    {"g2", "speed 100fx"},
    {"g2", "speed 1000base-x"},
    {"7", "port-security add 00:11:22:33:44:0a"},
    {"7", "port-security delete 00:11:22:33:44:0a"},
    {"7", "port-security lock-mode static"},
    {"7", "port-security lock-mode dynamic max-entries 0"},
    {"7", "port-security lock-mode none"},
    {"8", "rate-limit egress 1024", false},  // the simulated chip has no egress rate
    {"8", "rate-limit ingress 2048"},
    {"8", "storm-control broadcast 1024"},
    {"8", "storm-control broadcast-multicast 1024"},
    {"8", "storm-control broadcast-unknown 1024"},
    {"8", "storm-control all-cast 1024"},
    {"8", "storm-control disabled"},
    // VLANs.
    {nullptr, "vlan add number 10"},
    {nullptr, "vlan add range from 12 to 13"},
    {nullptr, "vlan ingress drop"},
    {nullptr, "link-aggregation addport lag 1 port 17-18"},
    {nullptr, "link-aggregation addport lag 2 port 14-15"},
    {nullptr, "link-aggregation addport lag 3 port g1-g2"},
    {nullptr, "vlan lag vlan 10 untagged lags lag1"},
    {nullptr, "vlan lag vlan 10 tagged lags lag2"},
    {nullptr, "vlan lag vlan 10 tagged lags lag3"},
    {nullptr, "link-aggregation delport all lag 1"},
    {nullptr, "link-aggregation delport all lag 2"},
    {nullptr, "link-aggregation delport all lag 3"},
    {nullptr, "vlan port all port-configure 10 tagged"},
    {nullptr, "vlan port all protected enable"},
    {nullptr, "vlan port all protected disable"},
    {nullptr, "vlan port ports port-configure 12 untagged 3"},
    {nullptr, "vlan port ports pvid 12 3"},
    {nullptr, "vlan port ports protected enable 4"},
    {"9", "vlan participation untagged 12"},
    {"9", "vlan pvid 12"},
    {"9", "vlan protected enable"},
    {"9", "vlan dropnq enable"},
    {nullptr, "vlan port all pvid 10"},
    // Spanning tree: RSTP, then MSTP.
    {nullptr, "spanning-tree forceversion 8021w"},
    {nullptr, "spanning-tree max-age 22"},
    {nullptr, "spanning-tree forward-time 12"},
    {nullptr, "spanning-tree priority 4096"},
    {nullptr, "spanning-tree port cost 500 ports 10-11"},
    {nullptr, "spanning-tree port priority 64 ports 1"},
    {nullptr, "spanning-tree port edge enable ports 4"},
    {nullptr, "spanning-tree port force-p2plink disable ports 5"},
    {nullptr, "spanning-tree port migration-check enable ports 1", false},
    {nullptr, "spanning-tree port all disable"},
    {nullptr, "spanning-tree port all enable"},
    {"6", "spanning-tree cost 20000"},
    {"6", "spanning-tree priority 32"},
    {"6", "spanning-tree edge enable"},
    {"6", "spanning-tree force-p2plink disable"},
    {"6", "spanning-tree participation disable"},
    {nullptr, "spanning-tree forceversion none"},
    {nullptr, "spanning-tree forceversion 8021s"},
    {nullptr, "spanning-tree configuration name lab"},
    {nullptr, "spanning-tree configuration revision 7"},
    {nullptr, "spanning-tree max-hops 10"},
    {nullptr, "spanning-tree mst instance add vlan 10 mstpid 5"},
    {nullptr, "spanning-tree mst vlan 5 12 add"},
    {nullptr, "spanning-tree mst bridgepri 5 8192"},
    {nullptr, "spanning-tree mst cost 5 5000 ports 1-2"},
    {nullptr, "spanning-tree mst priority 5 64 ports 3"},
    {"7", "spanning-tree migration-check enable"},
    {"7", "spanning-tree mst cost 5 7000"},
    {"7", "spanning-tree mst priority 5 32"},
    // Deletions with what hangs on the VLAN: a PVID, a static group, the
    // DHCP relay.
    {"9", "vlan pvid 12"},
    {nullptr, "vlan delete 12"},
    {nullptr, "spanning-tree mst instance delete"},
    {nullptr, "vlan port ports port-configure 5 tagged 3"},
    {nullptr, "set static-mcast name g5 add vid 5 mac 01-00-5e-01-02-05 member port 3"},
    {nullptr, "network dhcp-relay mode enable"},
    {nullptr, "network dhcp-relay vlan 5 add"},
    {nullptr, "vlan delete 5"},
    {nullptr, "network protocol dhcp"},
    {nullptr, "network parms 10.1.2.4 255.255.255.0 0.0.0.0"},
};

// Runs lines in the configure mode, or in the interface block of a port.
std::string run(Child& c, const char* port, const std::string& line) {
    // Starts and ends at the global prompt, which is where settled() gives its "save". Entering
    // and leaving the modes for each line also keeps the lines independent of the mode the
    // previous one used.
    command(c, "configuration", kConfig);
    std::string out;
    if (port) {
        // For port "3" the prompt is "Switch(Interface 3)# ".
        const std::string prompt = std::string("Switch(Interface ") + port + ")# ";
        command(c, std::string("interface ") + port, prompt);
        // Only the output of the line itself is returned, not that of the mode changes around it.
        out = command(c, line, prompt);
        // Leads back to configure mode only; the exit below then returns to the global prompt.
        command(c, "exit", kConfig);
    } else {
        out = command(c, line, kConfig);
    }
    command(c, "exit", kGlobal);
    return out;
}

// The saved images once they hold still: saved again until two saves in a
// row leave the same images (a protocol may still be settling a change).
std::map<std::string, std::string> settled(Child& c, const std::string& flash, const std::set<std::string>& names) {
    std::map<std::string, std::string> last;
    // At least two saves are made, and at most ten, so that a value which keeps changing cannot
    // hold up the test for good.
    for (int round = 0; round < 10; ++round) {
        // The prompt is awaited before the flash is read, so the file is not looked at while the
        // command is still running.
        command(c, "save", kGlobal);
        std::map<std::string, std::string> now = saved_items(flash, names);
        // The first round has nothing to be compared with; without this check an empty first
        // reading would equal the empty start value and count as settled.
        if (round > 0 && now == last) return now;
        last = now;
    }
    // Ten saves without two alike in a row: the last images are used as they are.
    return last;
}

TEST(CommandItems, EachLineMovesOnlyTheItemsOfItsRow) {
    const std::set<std::string> names = item_names();
    testsupport::TempDir dir;
    const std::string state = dir.path() + "/state";
    // Declared after dir, so the child is destroyed before the folder that holds its state.
    Child c(board_args(state), true);
    ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
    const std::string flash = state + "/flash.bin";
    // The starting point is taken after the login and a first save, so that changes made by
    // booting are not charged to the first line.
    std::map<std::string, std::string> before = settled(c, flash, names);
    // With no images at all, nothing could ever appear to move, and the check for foreign items
    // would pass without meaning.
    ASSERT_FALSE(before.empty()) << "no item in " << flash;
    for (const Case& k : kCases) {
        // The two modes have separate trees, so the port decides where the line is looked up as
        // well as where it is run.
        const xcmd_mode& mode = k.port ? xcmd_mode_interface : xcmd_mode_configure;
        // The action is found in the tree linked into this test, while the line itself runs in the
        // child; the lookup supplies only the handler and id for the row.
        const xcmd_action_desc* act = match(mode.root, split(k.line, ' '), 0);
        if (!act) {
            ADD_FAILURE() << "\"" << k.line << "\" reaches no action of the tree";
            // The line is not run in this case, so later lines that need its effect may fail too.
            continue;
        }
        const xcmd_command_items* row = xcmd_items_of(act->exec, act->id);
        // A missing row does not stop the line. It still runs, because later ones may build on it,
        // and with an empty list each item it moves is reported.
        if (!row) ADD_FAILURE() << "\"" << k.line << "\" (id " << act->id << ") has no row";
        // It ran to its prompt with no keyboard: a restore can run it.
        if (row) EXPECT_FALSE(row->asks_input) << "\"" << k.line << "\" asks for no input";
        const std::vector<std::string> named = split(row ? row->items : "", ',');
        const std::set<std::string> listed(named.begin(), named.end());
        const std::string out = run(c, k.port, k.line);
        std::map<std::string, std::string> after = settled(c, flash, names);
        std::set<std::string> moved;
        // Goes through all item names and not just the saved ones. An item without an image reads
        // as an empty string, so one that appears or disappears counts as moved too.
        for (const std::string& n : names)
            if (before[n] != after[n]) moved.insert(n);
        for (const std::string& n : moved) {
            // The console output is added to the message, since a refusal printed there often
            // explains the result.
            EXPECT_TRUE(listed.count(n)) << "\"" << k.line << "\" (id " << act->id << ") moved item \"" << n
                                         << "\", which its row does not name\n"
                                         << out;
        }
        if (k.moves) {
            EXPECT_FALSE(moved.empty()) << "\"" << k.line << "\" moved no item\n" << out;
        }
        // Each line is compared with the state its predecessor left and not with the state after
        // booting, so a change is charged to one line only.
        before = std::move(after);
    }

    // A command that reads the keyboard says so: a restore has none to give.
    const xcmd_action_desc* pw = match(xcmd_mode_configure.root, {"user", "password"}, 0);
    // Checked before use, because the lookup gives null when the words lead to no action.
    ASSERT_NE(pw, nullptr);
    const xcmd_command_items* row = xcmd_items_of(pw->exec, pw->id);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->asks_input);
    command(c, "configuration", kConfig);
    // This command stops at a prompt of its own, so run() cannot be used for it: that waits for
    // the configure prompt, which comes only after an answer.
    EXPECT_EQ(command(c, "user password", "Old Password: "), "");
    // The empty answer is refused and the command returns to configure mode, so no new password is
    // asked for or set.
    EXPECT_EQ(command(c, "", kConfig), "Incorrect old password!\n");
    command(c, "exit", kGlobal);
}

}  // namespace
