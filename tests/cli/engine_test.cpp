// The command-line engine on a tree of its own: codes of the line walk,
// the argument stack and its fetch rules, help listings with their pagers,
// completion, and the console helpers. Output is read from a socket pair
// that stands for the thread's console.
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "cli/console_channel.h"
#include "cli/xc.h"
#include "cli/xcmd.h"
#include "core/board_info.h"
#include "core/loggers.h"
#include "tests/support/child.h"
#include "tests/support/test_board.h"

namespace {

// What the last handler saw.
struct seen_t {
    // The value -1 means that no handler ran, since the actions below are numbered from 1 to 11.
    int id = -1;
    uint32_t number = 0;
    std::string text;
    int choice = -1;
} seen;

// Reads nothing from the argument stack. That suits actions without arguments, but a_unfetched
// uses it with one argument pending: "unfetched ab" must end in XCMD_E_FETCH although this handler
// ran and returned 0.
int h_plain(int id, xcmd_ctx*) {
    seen.id = id;
    return 0;
}
// The result of the fetch is also the handler's own, so a failed fetch reaches the code of the
// walk.
int h_number(int id, xcmd_ctx* ctx) {
    seen.id = id;
    return xcmd_arg_get(ctx, 0, &seen.number);
}
// The text is copied into a std::string, so a test can look at it after the walk without relying
// on how long the fetched pointer stays valid.
int h_text(int id, xcmd_ctx* ctx) {
    seen.id = id;
    char* t = nullptr;
    int r = xcmd_arg_get(ctx, 0, &t);
    if (r == 0) seen.text = t;
    return r;
}
int h_choice(int id, xcmd_ctx* ctx) {
    seen.id = id;
    return xcmd_arg_get(ctx, 0, &seen.choice);
}
// The first fetch has to succeed; asking for index 0 a second time is what must give XCMD_E_FETCH
// for "twice ab".
int h_twice(int id, xcmd_ctx* ctx) {
    seen.id = id;
    char* t = nullptr;
    int r = xcmd_arg_get(ctx, 0, &t);
    if (r) return r;
    return xcmd_arg_get(ctx, 0, &t);
}
int h_optional(int id, xcmd_ctx* ctx) {
    // An optional argument that was not typed: the handler's own answer counts.
    seen.id = id;
    // The "optional" keyword leads straight to its action, so no argument exists at index 5 and v
    // is not read afterwards. The 99 makes another fetch result visible, since the table expects
    // 0.
    uint32_t v;
    if (xcmd_arg_get(ctx, 5, &v) == XCMD_E_FETCH) return 0;
    return 99;
}
// Does not record its id, so an id of -1 beside XCMD_LEAVE does not tell whether this handler ran.
int h_leave(int, xcmd_ctx*) { return XCMD_LEAVE; }
// Typed values land in the handler's buffer (a port list as a pointer to a
// record the engine releases after the handler).
int h_typed(int id, xcmd_ctx* ctx) {
    // The buffer is aligned to 8 because a port list stores a pointer in it, and a plain char
    // array promises no such alignment. The value itself is not looked at; only the fetch result
    // counts.
    seen.id = id;
    alignas(8) char value[32] = {};
    return xcmd_arg_get(ctx, 0, value);
}

// Ids must stay distinct, because several actions share h_plain: 1, 6 and 10 are told apart by the
// id it records.
constexpr xcmd_action_desc a_plain{1, XCMD_F_CONFIG, h_plain, nullptr, nullptr};
constexpr xcmd_action_desc a_number{2, XCMD_F_CONFIG, h_number, nullptr, nullptr};
constexpr xcmd_action_desc a_text{3, XCMD_F_CONFIG, h_text, nullptr, nullptr};
constexpr xcmd_action_desc a_choice{4, XCMD_F_CONFIG, h_choice, nullptr, nullptr};
constexpr xcmd_action_desc a_twice{5, XCMD_F_CONFIG, h_twice, nullptr, nullptr};
constexpr xcmd_action_desc a_unfetched{6, XCMD_F_CONFIG, h_plain, nullptr, nullptr};
constexpr xcmd_action_desc a_optional{7, XCMD_F_CONFIG, h_optional, nullptr, nullptr};
constexpr xcmd_action_desc a_leave{8, XCMD_F_CONFIG, h_leave, nullptr, nullptr};
// A null handler is a mistake in the tree, not in the typed line: "broken" must give XCMD_E_TREE.
constexpr xcmd_action_desc a_no_handler{9, XCMD_F_CONFIG, nullptr, nullptr, nullptr};
constexpr xcmd_action_desc a_typed{11, XCMD_F_CONFIG, h_typed, nullptr, nullptr};

constexpr xcmd_node act_plain{&xcmd_t_action, &a_plain};
// Ends both the "vid" and the "hex" branch, so both report id 2 and differ only in the number
// received.
constexpr xcmd_node act_number{&xcmd_t_action, &a_number};
constexpr xcmd_node act_text{&xcmd_t_action, &a_text};

// vid <1..4094>
constexpr xcmd_num_desc n_vid{0, "<1..4094>", "Vlan id", 1, 4094, 0, 10, act_number};
constexpr xcmd_kwf_desc k_vid{"vid", "Vlan", XCMD_F_CONFIG, {&xcmd_t_num, &n_vid}};
// hex <0x..>
constexpr xcmd_num_desc n_hex{0, "", "Hex value", 0, 255, 0, 16, act_number};
// In base 16 the 0x is required: "0x10" is accepted, while "10" and a bare "0x" are
// XCMD_E_INVALID.
constexpr xcmd_kwf_desc k_hex{"hex", "Hex", XCMD_F_CONFIG, {&xcmd_t_num, &n_hex}};
// name WORD(2..8)
constexpr xcmd_word_desc w_name{0, "", "Name", 2, 8, 0, act_text};
constexpr xcmd_kwf_desc k_name{"name", "Name", XCMD_F_CONFIG, {&xcmd_t_word, &w_name}};
// note LINE(1..20)
constexpr xcmd_word_desc l_note{0, "", "Note", 1, 20, 0, act_text};
// A line node takes the blanks too, so "note two words" delivers "two words" as one argument,
// where a word node would stop after "two".
constexpr xcmd_kwf_desc k_note{"note", "Note", XCMD_F_CONFIG, {&xcmd_t_line, &l_note}};
// set on|off
constexpr xcmd_entry_desc e_on{"on", "Turn on", 1}, e_off{"off", "Turn off", 0};
// The handler receives the entry's value, not its position: "on" comes first in the list but
// delivers 1, and "off" comes second and delivers 0. Help lists the entries in this order.
constexpr xcmd_node set_entries[] = {{&xcmd_t_entry, &e_on}, {&xcmd_t_entry, &e_off}};
constexpr xcmd_choice_desc c_set{0, set_entries, 2, {&xcmd_t_action, &a_choice}};
constexpr xcmd_kwf_desc k_set{"set", "Set", XCMD_F_CONFIG, {&xcmd_t_choice, &c_set}};
// twice / unfetched / optional WORD
constexpr xcmd_word_desc w_twice{0, "", "", 1, 8, 0, {&xcmd_t_action, &a_twice}};
constexpr xcmd_kwf_desc k_twice{"twice", "", XCMD_F_CONFIG, {&xcmd_t_word, &w_twice}};
constexpr xcmd_word_desc w_unfetched{0, "", "", 1, 8, 0, {&xcmd_t_action, &a_unfetched}};
constexpr xcmd_kwf_desc k_unfetched{"unfetched", "", XCMD_F_CONFIG, {&xcmd_t_word, &w_unfetched}};
constexpr xcmd_kwf_desc k_optional{"optional", "", XCMD_F_CONFIG, {&xcmd_t_action, &a_optional}};
constexpr xcmd_kwf_desc k_exit{"exit", "Exit current shell", XCMD_F_CONFIG, {&xcmd_t_action, &a_leave}};
constexpr xcmd_kwf_desc k_broken{"broken", "", XCMD_F_CONFIG, {&xcmd_t_action, &a_no_handler}};
// ports LINE (port list)
constexpr xcmd_typed_desc t_ports{0, "LINE", "Enter ports list(1,3-5,7,9-11)", &xc_conv_uportlist, 1,
                                  {&xcmd_t_action, &a_typed}};
// A refused port list is seen through the root alternative, so "ports 5-3" ends as XCMD_E_COMMAND
// and not with a code of the converter.
constexpr xcmd_kwf_desc k_ports{"ports", "Ports", XCMD_F_CONFIG, {&xcmd_t_typed, &t_ports}};
// ip A.B.C.D
constexpr xcmd_typed_desc t_ip{0, "A.B.C.D", "Address", &xc_conv_ipstr, 0, {&xcmd_t_action, &a_typed}};
constexpr xcmd_kwf_desc k_ip{"ip", "Address", XCMD_F_CONFIG, {&xcmd_t_typed, &t_ip}};
// show [port] : a type-1 action after a keyword
constexpr xcmd_kw_desc k_show_port{"port", "Port", act_plain};
constexpr xcmd_action_desc a_show{10, XCMD_F_GLOBAL, h_plain, nullptr, nullptr};
// The bare action stands last as the fallback: "show port" takes the first pair and reports id 1,
// while "show" alone finds no "port" and reaches a_show with id 10. Help prints the pairs in the
// same order, with <cr> for the action.
constexpr xcmd_node show_pairs[] = {{&xcmd_t_kw, &k_show_port}, {&xcmd_t_action_alt, &a_show}};
constexpr xcmd_alt_desc alt_show{show_pairs, 2};
constexpr xcmd_kwf_desc k_show{"show", "Show", XCMD_F_GLOBAL, {&xcmd_t_alt, &alt_show}};
// empty: an alternative without pairs
constexpr xcmd_alt_desc alt_empty{nullptr, 0};
constexpr xcmd_kwf_desc k_empty{"empty", "", XCMD_F_CONFIG, {&xcmd_t_alt, &alt_empty}};
// Completion: three keywords sharing "conf".
constexpr xcmd_kwf_desc k_config{"config", "", XCMD_F_CONFIG, act_plain};
// "config" is itself the start of this word, but "confirm" parts from both after "confi", so that
// is as far as completion can extend "con".
constexpr xcmd_kwf_desc k_configure{"configure", "", XCMD_F_CONFIG, act_plain};
constexpr xcmd_kwf_desc k_confirm{"confirm", "", XCMD_F_CONFIG, act_plain};

// deep: 33 word arguments in a row.
template <int N>
struct deep_chain {
    xcmd_word_desc words[N];
    // Each node holds the address of the next element of the same array, so an object must stay
    // where it was built: a copy would still point into the original. Taking the address of an
    // element not yet filled in is fine, as nothing follows it until the constructor is done.
    deep_chain() : words{} {
        for (int i = 0; i < N; ++i) {
            // The last word leads to the action: with N = 33, i = 32 gives 33 < 33, which is
            // false, and act_plain is chosen.
            xcmd_node next = i + 1 < N ? xcmd_node{&xcmd_t_word, &words[i + 1]} : act_plain;
            words[i] = {i, "", "", 1, 4, 0, next};
        }
    }
};
// 33 is one more than the argument stack takes. With 33 words typed the walk must give
// XCMD_E_STACK; with 32 it gets as far as the missing last word and gives XCMD_E_COMMAND.
const deep_chain<33> deep;
const xcmd_kwf_desc k_deep{"deep", "", XCMD_F_CONFIG, {&xcmd_t_word, &deep.words[0]}};

// The order is visible in help, which prints config, configure and confirm as they stand here. A
// new keyword that starts with "con" or "se" would change what the help and completion tests
// expect, since "se" completes to "set " only while one keyword matches.
const xcmd_node top[] = {
    {&xcmd_t_kwf, &k_exit},      {&xcmd_t_kwf, &k_vid},       {&xcmd_t_kwf, &k_hex},
    {&xcmd_t_kwf, &k_name},      {&xcmd_t_kwf, &k_note},      {&xcmd_t_kwf, &k_set},
    {&xcmd_t_kwf, &k_twice},     {&xcmd_t_kwf, &k_unfetched}, {&xcmd_t_kwf, &k_optional},
    {&xcmd_t_kwf, &k_broken},    {&xcmd_t_kwf, &k_ports},     {&xcmd_t_kwf, &k_ip},
    {&xcmd_t_kwf, &k_show},      {&xcmd_t_kwf, &k_empty},     {&xcmd_t_kwf, &k_config},
    {&xcmd_t_kwf, &k_configure}, {&xcmd_t_kwf, &k_confirm},   {&xcmd_t_kwf, &k_deep},
};
const xcmd_alt_desc root{top, int(sizeof top / sizeof top[0])};
const xcmd_mode test_mode{"test", {&xcmd_t_alt, &root}};

// Modes whose root is one argument node, to see the node's own code (an
// alternative turns 10 and 11 into trying the next pair).
const xcmd_mode num_mode{"num", {&xcmd_t_num, &n_vid}};
// These modes reuse the descriptors of the keywords above, so an accepted value still runs the
// same handler: "0x10" here reports id 2.
const xcmd_mode hex_mode{"hex", {&xcmd_t_num, &n_hex}};
const xcmd_mode word_mode{"word", {&xcmd_t_word, &w_name}};
const xcmd_mode choice_mode{"choice", {&xcmd_t_choice, &c_set}};
const xcmd_mode empty_mode{"empty", {&xcmd_t_alt, &alt_empty}};

// Listing pagers: 25 keywords, and a choice of 20 entries.
struct many_t {
    // Keywords, nodes and the alternative below point into this same object, so it must not be
    // copied or moved once built.
    char names[25][4];
    xcmd_kwf_desc kw[25];
    xcmd_node pairs[25];
    xcmd_alt_desc alt;
    char cnames[20][4];
    xcmd_entry_desc entries[20];
    xcmd_node cnodes[20];
    xcmd_choice_desc choice;
    many_t() {
        for (int i = 0; i < 25; ++i) {
            // Four bytes hold the letter, two digits and the ending NUL, as in "k24".
            std::snprintf(names[i], 4, "k%02d", i);
            kw[i] = {names[i], "", XCMD_F_CONFIG, act_plain};
            pairs[i] = {&xcmd_t_kwf, &kw[i]};
        }
        alt = {pairs, 25};
        for (int i = 0; i < 20; ++i) {
            std::snprintf(cnames[i], 4, "c%02d", i);
            entries[i] = {cnames[i], "", i};
            cnodes[i] = {&xcmd_t_entry, &entries[i]};
        }
        choice = {0, cnodes, 20, {&xcmd_t_action, &a_choice}};
    }
};

// The test thread's console is one end of a socket pair; the test is the
// other end.
class Engine : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0);
        // Reading the test's end must not wait when the engine has printed nothing.
        fcntl(fds_[1], F_SETFL, O_NONBLOCK);
        cons_set_thread_socket(fds_[0]);
        xcmd_console_session_init(&session_);
        // The record is shared by the whole file, so what an earlier test left is cleared here.
        seen = {};
        // The port count is global state of the process. It is set to 26 for the port lists and
        // put back in TearDown, so that other tests find their own value.
        saved_ports_ = board_info.uport_count;
        board_info.uport_count = 26;
    }
    void TearDown() override {
        board_info.uport_count = saved_ports_;
        // The thread lets go of the socket before it is closed; otherwise later console output
        // could go to a descriptor number that is closed or already reused.
        cons_clear_thread_socket();
        close(fds_[0]);
        close(fds_[1]);
    }
    // The line is copied because the walk takes a writable buffer. strncpy fills the rest with
    // zeros, so nothing of a longer earlier line remains. Text beyond 255 bytes would be cut; the
    // longest row, "deep" with 33 words, has 94.
    int walk(const xcmd_mode& m, const std::string& text, int kind = XCMD_EXECUTE) {
        std::strncpy(line_, text.c_str(), sizeof line_ - 1);
        line_[sizeof line_ - 1] = 0;
        int len = int(std::strlen(line_));
        return xcmd_line_walk(kind, &m, line_, len, 0, &session_, nullptr);
    }
    // The walk edits line_ in place, so the result is read there afterwards. The capacity is just
    // a number passed on: line_ always has 256 bytes, which lets a test claim a smaller buffer.
    int complete(const std::string& text, int capacity) {
        std::strncpy(line_, text.c_str(), sizeof line_ - 1);
        return xcmd_line_walk(XCMD_COMPLETE, &test_mode, line_, int(std::strlen(line_)), capacity, &session_, nullptr);
    }
    std::string output() { return testsupport::ConsoleText::read_plain(fds_[1]); }
    // Keys must be queued before the walk, because the walk runs on this same thread and nobody
    // could type while it waits. A failed ASSERT here leaves only this helper, not the calling
    // test.
    void keys(const std::string& k) { ASSERT_EQ(write(fds_[1], k.data(), k.size()), ssize_t(k.size())); }

    int fds_[2] = {-1, -1};
    int saved_ports_ = 0;
    xcmd_session session_{};
    char line_[256] = {};
};

TEST_F(Engine, ExecuteCodesOfTheWalk) {
    struct Case {
        const xcmd_mode* mode;
        const char* line;
        int code;
        int id;  // handler that ran (-1 none)
    };
    // The root alternative hides some codes and passes others on: a missing number is
    // XCMD_E_INCOMPLETE in num_mode but XCMD_E_COMMAND after "vid", while XCMD_E_RANGE and
    // XCMD_E_LENGTH come through unchanged. The fetch rows pair an error with an id because the
    // handler has already run.
    const Case cases[] = {
        {&test_mode, "vid 10", 0, 2},
        {&test_mode, "  vid\t10  ", 0, 2},
        {&num_mode, "abc", XCMD_E_INVALID, -1},
        {&num_mode, "99999", XCMD_E_RANGE, -1},
        {&num_mode, "0", XCMD_E_RANGE, -1},
        {&num_mode, "-1", XCMD_E_RANGE, -1},
        {&num_mode, "0000000000010", XCMD_E_INVALID, -1},  // 13 digits
        {&num_mode, "0x10", XCMD_E_INVALID, -1},           // base 10 node
        {&num_mode, "", XCMD_E_INCOMPLETE, -1},
        {&hex_mode, "0x10", 0, 2},
        {&hex_mode, "10", XCMD_E_INVALID, -1},
        {&hex_mode, "0x", XCMD_E_INVALID, -1},
        {&word_mode, "abcdefghi", XCMD_E_LENGTH, -1},
        {&word_mode, "a", XCMD_E_LENGTH, -1},
        {&word_mode, "ab", 0, 3},
        {&choice_mode, "maybe", XCMD_E_INVALID, -1},
        {&choice_mode, "", XCMD_E_INCOMPLETE, -1},
        {&empty_mode, "x", XCMD_E_COMMAND, -1},
        {&test_mode, "vid 10 11", XCMD_E_COMMAND, -1},  // text after a complete command
        {&test_mode, "vi 10", XCMD_E_COMMAND, -1},      // no abbreviation
        {&test_mode, "VID 10", XCMD_E_COMMAND, -1},     // case matters
        {&test_mode, "vid", XCMD_E_COMMAND, -1},        // the alternative found no pair
        {&test_mode, "name abcdefghi", XCMD_E_LENGTH, -1},
        {&test_mode, "vid 5000", XCMD_E_RANGE, -1},
        {&test_mode, "ex", XCMD_LEAVE, -1},
        {&test_mode, "exi", XCMD_E_COMMAND, -1},
        {&test_mode, "ex ", XCMD_E_COMMAND, -1},
        {&test_mode, "exit now", XCMD_E_COMMAND, -1},
        {&test_mode, "set on", 0, 4},
        {&test_mode, "twice ab", XCMD_E_FETCH, 5},
        {&test_mode, "unfetched ab", XCMD_E_FETCH, 6},
        {&test_mode, "optional", 0, 7},
        {&test_mode, "broken", XCMD_E_TREE, -1},
        {&test_mode, "deep 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33",
         XCMD_E_STACK, -1},
        {&test_mode, "deep 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32",
         XCMD_E_COMMAND, -1},  // the 33rd is missing: no pair after "deep" completes
        {&test_mode, "ports 1,3-5,g1", 0, 11},
        {&test_mode, "ports 5-3", XCMD_E_COMMAND, -1},
        {&test_mode, "ip 10.0.0.1", 0, 11},
        {&test_mode, "ip 10.0.0.01", XCMD_E_COMMAND, -1},
        {&test_mode, "show", 0, 10},
        {&test_mode, "show port", 0, 1},
        {&empty_mode, "", XCMD_E_COMMAND, -1},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so an id of -1 proves that this line ran no recording handler.
        seen = {};
        EXPECT_EQ(walk(*c.mode, c.line), c.code) << '"' << c.line << '"';
        EXPECT_EQ(seen.id, c.id) << '"' << c.line << '"';
    }
    output();
}

TEST_F(Engine, HandlersReceiveTheConvertedArguments) {
    // The walks are asserted because the record is not cleared in between: after a failed line the
    // value of the one before would be compared.
    ASSERT_EQ(walk(test_mode, "vid 4094"), 0);
    EXPECT_EQ(seen.number, 4094u);
    ASSERT_EQ(walk(test_mode, "hex 0xff"), 0);
    EXPECT_EQ(seen.number, 255u);
    ASSERT_EQ(walk(test_mode, "note two words"), 0);
    EXPECT_EQ(seen.text, "two words");
    ASSERT_EQ(walk(test_mode, "set off"), 0);
    EXPECT_EQ(seen.choice, 0);
    ASSERT_EQ(walk(test_mode, "set on"), 0);
    EXPECT_EQ(seen.choice, 1);
}

TEST_F(Engine, HelpListsWhatMayFollow) {
    // The blank at the end decides the form. After "set " each possible next word gets its own
    // line, indented by two and padded to 20 columns before its text; "con" is an unfinished word
    // and gets just the matching names on one line.
    EXPECT_EQ(walk(test_mode, "set ", XCMD_HELP), 0);
    EXPECT_EQ(output(), "  on                  Turn on\n  off                 Turn off\n");
    EXPECT_EQ(walk(test_mode, "con", XCMD_HELP), 0);
    EXPECT_EQ(output(), "config  configure  confirm  \n");
    EXPECT_EQ(walk(test_mode, "vid ", XCMD_HELP), 0);
    EXPECT_EQ(output(), "  <1..4094>           Vlan id\n");
    EXPECT_EQ(walk(test_mode, "vid 12", XCMD_HELP), 0);
    EXPECT_EQ(output(), "<1..4094> \n");
    EXPECT_EQ(walk(test_mode, "vid 12 ", XCMD_HELP), 0);
    EXPECT_EQ(output(), "  <cr>\n");
    // The output is not read here, and the next comparison is exact, so a refused help request
    // must print nothing.
    EXPECT_EQ(walk(test_mode, "vid abc ", XCMD_HELP), XCMD_E_INVALID);
    EXPECT_EQ(walk(test_mode, "show ", XCMD_HELP), 0);
    EXPECT_EQ(output(), "  port                Port\n  <cr>                \n");
    EXPECT_EQ(walk(test_mode, "ports 1,", XCMD_HELP), 0);
    EXPECT_EQ(output(), "LINE  <cr>\n");
    EXPECT_EQ(walk(test_mode, "zzz", XCMD_HELP), XCMD_E_INVALID);
}

TEST_F(Engine, AListingOfMoreThan21EntriesPausesAndQQuits) {
    static many_t many;
    const xcmd_mode alt_mode{"many", {&xcmd_t_alt, &many.alt}};
    keys("xq");  // a key that is not one of the pager's is ignored
    EXPECT_EQ(walk(alt_mode, "", XCMD_HELP), 0);
    std::string out = output();
    const std::string prompt = "--- Press <space> to continue, <q> to quit ---\n";
    size_t pager = out.find(prompt);
    ASSERT_NE(pager, std::string::npos) << out;
    // k20 is the 21st entry, counted from k00, so it must stand before the prompt.
    EXPECT_NE(out.find("k20"), std::string::npos);
    EXPECT_LT(out.find("k20"), pager);
    EXPECT_EQ(out.find("k21"), std::string::npos) << "q ends the listing";
    EXPECT_EQ(out.substr(pager + prompt.size()), "\n");

    // One key is enough: 21 entries come before the pause and the remaining 4 after it.
    keys(" ");
    EXPECT_EQ(walk(alt_mode, "", XCMD_HELP), 0);
    out = output();
    EXPECT_NE(out.find("k24"), std::string::npos) << out;

    // A choice pauses before its 16th entry.
    const xcmd_mode choice_many{"cm", {&xcmd_t_choice, &many.choice}};
    keys("q");
    EXPECT_EQ(walk(choice_many, "", XCMD_HELP), 0);
    out = output();
    EXPECT_NE(out.find("c14"), std::string::npos) << out;
    EXPECT_EQ(out.find("c15"), std::string::npos) << out;
}

TEST_F(Engine, CompletionExtendsTheLastWord) {
    struct Case {
        const char* line;
        int capacity;
        const char* after;
    };
    // Worked for "configure": 9 letters, a blank and the NUL need 11 bytes. A capacity of 10
    // leaves out the blank, and 8 is already filled by the 7 letters of "configu" and the NUL.
    const Case cases[] = {
        {"con", 256, "confi"},          // three keywords: their common prefix
        {"confi", 256, "confi"},        // config, configure, confirm
        {"configu", 256, "configure "}, // one: the word and a blank
        {"se", 256, "set "},
        {"set o", 256, "set o"},        // on, off
        {"set of", 256, "set off "},
        {"", 256, ""},                  // an empty word changes nothing
        {"vid 12 x", 256, "vid 12 x"},
        {"configu", 10, "configure"},   // no room for the blank
        {"configu", 8, "configu"},      // no room beyond the buffer's last byte
    };
    for (const Case& c : cases) {
        EXPECT_EQ(complete(c.line, c.capacity), 0) << c.line;
        EXPECT_STREQ(line_, c.after) << c.line;
    }
}

TEST_F(Engine, PerCommandMemoryKeepsBlocksByKey) {
    xcmd_pcmem_list list;
    xcmd_ctx ctx{};
    // xcmd_pcmem finds the list through the context, while the size, lookup and remove calls take
    // the list itself.
    ctx.s.mem = &list;
    auto* a = static_cast<int*>(xcmd_pcmem(&ctx, 1, sizeof(int)));
    ASSERT_NE(a, nullptr);
    *a = 7;
    EXPECT_EQ(xcmd_pcmem(&ctx, 1, sizeof(int)), a);
    EXPECT_EQ(xcmd_pcmem_size(&list, 1), int(sizeof(int)));
    // A larger request replaces the smaller block.
    EXPECT_NE(xcmd_pcmem(&ctx, 1, 64), nullptr);
    // The pointer a belongs to the replaced block and must not be used from here on.
    EXPECT_EQ(xcmd_pcmem_size(&list, 1), 64);
    xcmd_pcmem_remove(&list, 1);
    EXPECT_EQ(xcmd_pcmem_lookup(&list, 1), nullptr);
    // Two blocks are left in the list, so the release has more than one to go through.
    xcmd_pcmem(&ctx, 2, 8);
    xcmd_pcmem(&ctx, 3, 8);
    xcmd_pcmem_release_all(&list);
    EXPECT_EQ(list.head, nullptr);
}

TEST_F(Engine, BaseConvertersToString) {
    char* out = nullptr;
    // One above the node's maximum of 4094: the range holds for printing as well as for parsing.
    uint32_t v = 4095;
    EXPECT_EQ(xcmd_conv_number.to_string(&v, &n_vid, &out), XCMD_E_TO_STRING);
    v = 4094;
    ASSERT_EQ(xcmd_conv_number.to_string(&v, &n_vid, &out), 0);
    EXPECT_STREQ(out, "4094");
    xcmd_conv_number.free_text(out, &n_vid);
    v = 16;
    ASSERT_EQ(xcmd_conv_number.to_string(&v, &n_hex, &out), 0);
    EXPECT_STREQ(out, "0x10");
    xcmd_conv_number.free_text(out, &n_hex);
    // The entries carry the values 1 and 0, so 2 matches none of them.
    int c = 2;
    EXPECT_EQ(xcmd_conv_choice.to_string(&c, &c_set, &out), XCMD_E_TO_STRING);
    c = 0;
    ASSERT_EQ(xcmd_conv_choice.to_string(&c, &c_set, &out), 0);
    EXPECT_STREQ(out, "off");
    // The same text is refused as a word and accepted as a line, because of its blank.
    EXPECT_EQ(xcmd_conv_word.to_string("a b", &w_name, &out), XCMD_E_TO_STRING);
    EXPECT_EQ(xcmd_conv_line.to_string("a b", &l_note, &out), 0);
    xcmd_conv_line.free_text(out, &l_note);
    EXPECT_EQ(xcmd_conv_word.to_string(nullptr, &w_name, &out), XCMD_E_TO_STRING);
    EXPECT_EQ(xcmd_conv_word.from_string("ab", 2, nullptr, &out), XCMD_E_MISSING);
}

TEST_F(Engine, KeyPollAnswersAtOnce) {
    char c = 0;
    EXPECT_EQ(xc_console_key_poll(&c), 0);
    keys("k");
    EXPECT_EQ(xc_console_key_poll(&c), 1);
    EXPECT_EQ(c, 'k');
    // A closed peer delivers the end-of-session code; the key wait ends.
    shutdown(fds_[1], SHUT_WR);
    // Only the writing side is shut, so the console end reads an end of stream. The wait must
    // return 0 then; if it went on waiting, the test would hang.
    EXPECT_EQ(xc_console_key_wait(&c), 0);
}

TEST(Helpers, LoggerNumbersSkipLoggersThatDoNotExist) {
    testsupport::TestBoard board;
    logger_init();
    std::vector<logger*> fixed;
    // A fixed logger may be absent on a board, so the ones found are counted, and the numbers
    // below are relative to k.
    for (logger* l : {ram_logger_get(), flash_logger_get(), console_logger_get()})
        if (l) fixed.push_back(l);
    const int k = int(fixed.size());
    // Slots 0 and 1 freed again: the server of slot 2 follows the fixed ones.
    ASSERT_EQ(syslog_server_add("zero", "127.0.0.1", 514, 1), 0);
    ASSERT_EQ(syslog_server_add("one", "127.0.0.1", 514, 1), 1);
    ASSERT_EQ(syslog_server_add("two", "127.0.0.1", 514, 1), 2);
    syslog_server_remove(0);
    syslog_server_remove(1);
    logger* sys = syslog_server_get(2, nullptr);
    ASSERT_NE(sys, nullptr);
    // Numbers count existing loggers and not slots: with three fixed loggers, slot 2 is number 4,
    // and 5 has nothing behind it.
    EXPECT_EQ(xc_logger_by_number(k + 1), sys);
    EXPECT_EQ(xc_logger_by_number(k + 2), nullptr);
    EXPECT_EQ(xc_logger_by_number(0), nullptr);
    // At most three fixed loggers and one server exist here, so 8 lies beyond them all.
    EXPECT_EQ(xc_logger_by_number(8), nullptr);
    for (int i = 0; i < k; ++i) EXPECT_EQ(xc_logger_by_number(i + 1), fixed[size_t(i)]);
    syslog_server_remove(2);
    EXPECT_EQ(xc_logger_by_number(k + 1), nullptr);
    logger_shutdown();
}

}  // namespace
