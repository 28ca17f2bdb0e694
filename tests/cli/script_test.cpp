// The configuration text machinery on a small tree of its own: the output
// session's shape and capacity, the generator loop's codes and the script
// reader's indentation rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cli/xcmd.h"

namespace {

// ---------------------------------------------------------------- a small tree
// configure: "set <num>" (generator writes lines for the values in g_values),
// "port <word>" entering a nested mode with "speed <num>".

std::vector<int> g_values;
int g_gen_code = 0;     // a code the "set" generator returns instead of a line
// How many "port" lines gen_port writes; at most 3, the size of its name table.
int g_ports = 0;

// Shows the contract of a generator, called with a rising index: -1 means a line is ready and more
// follow, 0 that this line is the last, -2 that there is none. With the values 7 and 8, index 0
// gives -1 and index 1 gives 0; with no values, index 0 already gives -2.
int gen_set(int, int index, xcmd_ctx* ctx) {
    if (g_gen_code) return g_gen_code;
    if (index >= int(g_values.size())) return -2;
    uint32_t v = uint32_t(g_values[size_t(index)]);
    // A refusal by the argument's converter is handed on as the generator's own code; this is how
    // 101 ends up as ERROR(19).
    if (int r = xcmd_gen_arg_get(ctx, 0, &v)) return r;
    return index + 1 < int(g_values.size()) ? -1 : 0;
}
int gen_port(int, int index, xcmd_ctx* ctx) {
    if (index >= g_ports) return -2;
    const char* names[] = {"1", "2", "3"};
    // Passes a string literal, which outlives this call even though the array of pointers does
    // not.
    if (int r = xcmd_gen_arg_get(ctx, 0, names[index])) return r;
    return index + 1 < g_ports ? -1 : 0;
}
// Ignores the index and returns 0 at once, so each port block gets exactly one speed line.
int gen_speed(int, int, xcmd_ctx* ctx) {
    uint32_t v = 10;
    if (int r = xcmd_gen_arg_get(ctx, 0, &v)) return r;
    return 0;
}
int gen_empty_slot(int, int, xcmd_ctx*) { return 0; }  // leaves its argument unfilled
int no_exec(int, xcmd_ctx*) { return 0; }

extern const xcmd_mode t_nested;
// The descriptors are built from the leaf upwards, because each one holds the address of the next.
constexpr xcmd_action_desc speed_act{1, XCMD_F_CONFIG, no_exec, gen_speed, nullptr};
constexpr xcmd_num_desc speed_num{0, "<n>", "", 0, 100, 0, 10, {&xcmd_t_action, &speed_act}};
constexpr xcmd_kwf_desc speed_kw{"speed", "", XCMD_F_CONFIG, {&xcmd_t_num, &speed_num}};
constexpr xcmd_node nested_top[] = {{&xcmd_t_kwf, &speed_kw}};
constexpr xcmd_alt_desc nested_root{nested_top, 1};
const xcmd_mode t_nested{"nested", {&xcmd_t_alt, &nested_root}};

constexpr xcmd_action_desc set_act{2, XCMD_F_CONFIG, no_exec, gen_set, nullptr};
// The range 0 to 100 is what makes the value 101 fail in the text cases.
constexpr xcmd_num_desc set_num{0, "<n>", "", 0, 100, 0, 10, {&xcmd_t_action, &set_act}};
constexpr xcmd_kwf_desc set_kw{"set", "", XCMD_F_CONFIG, {&xcmd_t_num, &set_num}};
// Naming t_nested here makes "port" open a block: after each port line the walk goes through that
// mode and indents its lines by one blank.
constexpr xcmd_action_desc port_act{3, XCMD_F_CONFIG, no_exec, gen_port, &t_nested};
constexpr xcmd_word_desc port_word{0, "WORD", "", 1, 2, 0, {&xcmd_t_action, &port_act}};
constexpr xcmd_kwf_desc port_kw{"port", "", XCMD_F_CONFIG, {&xcmd_t_word, &port_word}};
constexpr xcmd_action_desc hole_act{4, XCMD_F_CONFIG, no_exec, gen_empty_slot, nullptr};
constexpr xcmd_word_desc hole_word{0, "WORD", "", 1, 8, 0, {&xcmd_t_action, &hole_act}};
constexpr xcmd_kwf_desc hole_kw{"hole", "", XCMD_F_CONFIG, {&xcmd_t_word, &hole_word}};
// Shares set_act, so its generator would write lines if it were asked. The expected texts contain
// no "reload", so the walk has to pass over this global command although it stands first.
constexpr xcmd_kwf_desc global_kw{"reload", "", XCMD_F_GLOBAL, {&xcmd_t_action, &set_act}};
// The text follows the order of this array, "set" lines before "port" blocks. The count given to
// root must match its length.
constexpr xcmd_node top[] = {{&xcmd_t_kwf, &global_kw}, {&xcmd_t_kwf, &set_kw}, {&xcmd_t_kwf, &port_kw}};
constexpr xcmd_alt_desc root{top, 3};
const xcmd_mode t_conf{"configure", {&xcmd_t_alt, &root}};
int gen_key(int, int, xcmd_ctx* ctx) { return xcmd_gen_arg_get(ctx, 0, "s3cret"); }
constexpr xcmd_action_desc key_act{5, XCMD_F_CONFIG, no_exec, gen_key, nullptr};
// The secret converter on this slot is what lets the display mask the word; the generator itself
// hands over the plain text.
constexpr xcmd_typed_desc key_word{0, "WORD", "", &xcmd_conv_secret, 0, {&xcmd_t_action, &key_act}};
constexpr xcmd_kwf_desc key_kw{"key", "", XCMD_F_CONFIG, {&xcmd_t_typed, &key_word}};
constexpr xcmd_node key_top[] = {{&xcmd_t_kwf, &key_kw}};
constexpr xcmd_alt_desc key_root{key_top, 1};
const xcmd_mode t_key{"configure", {&xcmd_t_alt, &key_root}};
// A tree of its own, so that the faulty generator adds no error line to the other cases.
constexpr xcmd_node hole_top[] = {{&xcmd_t_kwf, &hole_kw}};
constexpr xcmd_alt_desc hole_root{hole_top, 1};
const xcmd_mode t_hole{"configure", {&xcmd_t_alt, &hole_root}};

// Writes the text of one mode into a buffer of the given capacity. The extra byte keeps the
// pointer valid at capacity 0, and the result is cut by the session's used count, not by a
// terminator.
std::string walk(const xcmd_mode& mode, int capacity, int* result) {
    std::vector<char> buf(size_t(capacity) + 1, 0);
    xcmd_out_session out;
    EXPECT_EQ(xcmd_buffer_session_init(&out, buf.data(), capacity), 0);
    *result = xcmd_config_walk(&mode, &out);
    return std::string(buf.data(), size_t(out.used));
}

struct TextCase {
    std::vector<int> values;
    int ports;
    int gen_code;
    const char* text;
};

TEST(RunningConfigText, ShapesOfTheText) {
    const TextCase cases[] = {
        {{}, 0, 0, "!\n"},
        {{7}, 0, 0, "!\nset 7\n!\n"},
        {{7, 8}, 0, 0, "!\nset 7\n!\nset 8\n!\n"},
        {{}, 2, 0, "!\nport 1\n speed 10\n!\nport 2\n speed 10\n!\n"},
        {{5}, 1, 0, "!\nset 5\n!\nport 1\n speed 10\n!\n"},
        // A generator's code becomes a comment line with the path.
        {{}, 0, 13, "!\n!ERROR(13): set <param>\n!\n"},
        // A value its converter refuses (outside 0..100).
        {{101}, 0, 0, "!\n!ERROR(19): set <param>\n!\n"},
    };
    for (const TextCase& c : cases) {
        // The generators read these globals, so they must be set before the walk.
        g_values = c.values;
        g_ports = c.ports;
        g_gen_code = c.gen_code;
        int r = -1;
        EXPECT_EQ(walk(t_conf, 4096, &r), c.text);
        // An error inside a generator is reported in the text only; the walk goes on and still
        // returns 0.
        EXPECT_EQ(r, 0);
    }
    // The last case leaves 0 here anyway, but the reset keeps later tests independent of the
    // table's order.
    g_gen_code = 0;
}

TEST(RunningConfigText, AnUnfilledSlotLeavesThePathAndAnError) {
    int r = -1;
    // The path is written first as far as it is known, then the same path with the open slot shown
    // as a parameter and code 18.
    EXPECT_EQ(walk(t_hole, 4096, &r), "!\nhole\n!\n!ERROR(18): hole <param>\n!\n");
}

TEST(RunningConfigText, SecretsAreMaskedOnlyForTheDisplay) {
    int r = -1;
    EXPECT_EQ(walk(t_key, 4096, &r), "!\nkey s3cret\n!\n");
    std::vector<char> buf(4097, 0);
    xcmd_out_session out;
    ASSERT_EQ(xcmd_buffer_session_init(&out, buf.data(), 4096), 0);
    // Set after the init and before the walk. The six characters of the secret come out as eight
    // stars.
    out.mask_secrets = 1;
    EXPECT_EQ(xcmd_config_walk(&t_key, &out), 0);
    EXPECT_EQ(std::string(buf.data(), size_t(out.used)), "!\nkey ********\n!\n");
}

TEST(RunningConfigText, AFullBufferStopsWithSixAndKeepsWhatFitted) {
    g_values = {7, 8};
    g_ports = 0;
    const std::string full = "!\nset 7\n!\nset 8\n!\n";
    int r = -1;
    // The text is 18 bytes long and fits a capacity of exactly 18, so no room is needed for a
    // terminator.
    EXPECT_EQ(walk(t_conf, int(full.size()), &r), full);
    EXPECT_EQ(r, 0);
    // These capacities stop at different places: 0 and 1 before the first "!" line is complete, 5
    // inside "set 7", 9 between the second "!" and its line end, and 17 one byte short of the
    // whole.
    for (int cap : {0, 1, 5, 9, int(full.size()) - 1}) {
        std::string text = walk(t_conf, cap, &r);
        EXPECT_EQ(r, XCMD_E_OUTPUT) << cap;
        // Only requires a prefix of the full text, so it does not matter whether a line that is
        // cut short is kept in part or dropped.
        EXPECT_EQ(text, full.substr(0, text.size())) << cap;
        EXPECT_LE(int(text.size()), cap);
    }
}

// ---------------------------------------------------------------- script reader

struct ReadCase {
    const char* text;
    // The nesting level the reader starts at; 1 stands for being inside a block such as "port 1".
    int depth;
    std::vector<std::string> lines;  // what read_line returns until the end
};

// Plays the part of the command loop: it reads until XCMD_LEAVE and collects the lines. The bound
// of 20 exceeds every expected list, so a reader that never ends fails the comparison instead of
// hanging the test.
std::vector<std::string> read_all(const char* text, int depth) {
    xcmd_session s;
    std::string copy(text);
    EXPECT_EQ(xcmd_script_session_init(&s, copy.data(), int(copy.size())), 0);
    // Set after the init, since the level belongs to the session and the reader compares each
    // line's indentation with it.
    s.depth = depth;
    std::vector<std::string> out;
    for (int i = 0; i < 20; ++i) {
        char* line = nullptr;
        int len = 0, kind = -1;
        int r = s.ops.read_line(&s, &line, &len, &kind);
        if (r == XCMD_LEAVE) break;
        EXPECT_EQ(r, 0);
        EXPECT_EQ(kind, XCMD_EXECUTE);
        std::string l(line, size_t(len));
        out.push_back(l);
        // A less-indented line is given as "exit" without moving: leave the
        // level as the nested loop would.
        if (l == "exit" && s.depth > 0) s.depth--;
    }
    return out;
}

// In " speed 1", "set 6" at level 1, the second line is less indented, so "exit" is returned first
// and "set 6" on the next read. A written "exit" gives just one "exit", because the line itself is
// used up.
TEST(RestoreScript, IndentationRules) {
    const ReadCase cases[] = {
        {"set 1\n", 0, {"set 1\n"}},
        {"set 1\r\nset 2", 0, {"set 1\r\n", "set 2"}},
        {"!\n!ERROR(13): set <param>\n\nset 3\n", 0, {"set 3\n"}},
        {"  set 4\nset 5\n", 0, {"set 4\n", "set 5\n"}},  // deeper than the level: runs in it
        {" speed 1\n   flow 1\n", 1, {"speed 1\n", "flow 1\n"}},
        // An exit line leaves the block it is in at any indentation.
        {" speed 1\nexit\nset 6\n", 1, {"speed 1\n", "exit", "set 6\n"}},
        {" end\n ex \n", 1, {"exit", "exit"}},
        {"set 1\rset 2\r", 0, {"set 1\r", "set 2\r"}},
        {" speed 1\nset 6\n", 1, {"speed 1\n", "exit", "set 6\n"}},
        {" !\n speed 2\n\n", 1, {"speed 2\n\n"}},
        {"set 7\n\n\n", 0, {"set 7\n\n\n"}},               // the run of line ends belongs to the line
        {"", 0, {}},
    };
    for (const ReadCase& c : cases) EXPECT_EQ(read_all(c.text, c.depth), c.lines) << c.text;
}

TEST(RestoreScript, MissingArguments) {
    xcmd_session s;
    EXPECT_EQ(xcmd_script_session_init(nullptr, "x", 1), XCMD_E_MISSING);
    EXPECT_EQ(xcmd_script_session_init(&s, nullptr, 1), XCMD_E_MISSING);
    // A null pointer is refused even with a capacity of 0.
    EXPECT_EQ(xcmd_buffer_session_init(nullptr, nullptr, 0), XCMD_E_MISSING);
    xcmd_out_session o;
    EXPECT_EQ(xcmd_buffer_session_init(&o, nullptr, 5), XCMD_E_MISSING);
    EXPECT_EQ(xcmd_build_running_config(nullptr, nullptr), XCMD_E_MISSING);
}

}  // namespace
