// The command-line engine: a constant tree of typed nodes per mode, the walk
// of one line through it (execute, help, completion), the argument stack
// that exec handlers fetch from, sessions and nested modes.
#pragma once
#include <cstddef>
#include <cstdint>

// Engine codes (handlers, walk and sessions).
enum : int {
    XCMD_OK = 0,
    XCMD_LEAVE = 2,          // leave the current mode
    XCMD_END = 3,            // end the session without a message
    XCMD_E_MEMORY = 4,
    XCMD_E_STACK = 5,        // argument stack full
    XCMD_E_OUTPUT = 6,
    XCMD_E_INVALID = 10,     // invalid input at this point
    XCMD_E_INCOMPLETE = 11,
    XCMD_E_LENGTH = 12,
    XCMD_E_RANGE = 13,
    XCMD_E_COMMAND = 14,     // invalid command
    XCMD_E_NO_OP = 16,
    XCMD_E_FETCH = 17,       // argument not fetched, fetched twice or not parsed
    XCMD_E_GEN_SLOT = 18,
    XCMD_E_TO_STRING = 19,
    XCMD_E_NESTED = 20,
    XCMD_E_NO_FROM_STRING = 21,
    XCMD_E_ACTION_ID = 22,
    XCMD_E_CHOICE = 23,
    XCMD_E_MISSING = 24,
    XCMD_E_TREE = 25,
    XCMD_E_NOT_APPLICABLE = 26,
    XCMD_E_STATE = 27,
    XCMD_E_NO_LINE = 28,
    XCMD_E_LINES_REFUSED = 29,  // a restore ran, but refused a line
    XCMD_E_NOT_TEXT = 30,       // a restore's text is empty or binary
    XCMD_E_INPUT = 31,          // a restore's line asked for input
    XCMD_E_NOT_SAVED = 32,      // a restore ran but could not be saved
    XCMD_E_LEAVES = 33,         // a restore's "exit" left the configuration mode with lines after it
    XCMD_E_NO_ROOM = 34,        // a restore found no memory for the settings as they were
};

// Walk kinds.
enum : int { XCMD_EXECUTE = 0, XCMD_HELP = 1, XCMD_COMPLETE = 2 };

// Flags of keywords and actions: 0x10 marks what the running configuration
// walks. Global-mode nodes carry 0x84, configure and interface ones 0x14.
constexpr uint32_t XCMD_F_RUNCFG = 0x10;
constexpr uint32_t XCMD_F_GLOBAL = 0x84;
constexpr uint32_t XCMD_F_CONFIG = 0x14;

constexpr int XCMD_ARGS_MAX = 32;
constexpr int XCMD_LINE_SIZE = 256;

struct xcmd_ctx;
struct xcmd_mode;
struct xcmd_session;
struct xcmd_pcmem_block;

typedef int (*xcmd_op_fn)(xcmd_ctx* ctx, const void* desc);
// Operations of a node type, in slot order; `type` names the type (0-10).
struct xcmd_node_ops {
    int type;
    xcmd_op_fn execute, complete, help, runcfg;
};
struct xcmd_node {
    const xcmd_node_ops* ops;
    const void* desc;
};

typedef int (*xcmd_handler_fn)(int id, xcmd_ctx* ctx);
typedef int (*xcmd_gen_fn)(int id, int index, xcmd_ctx* ctx);

// Converter row: from_string with out null only checks the text.
struct xcmd_converter {
    int (*from_string)(const char* text, int len, const void* desc, void* out);
    int (*to_string)(const void* value, const void* desc, char** out);
    void (*free_value)(void* value, const void* desc);
    void (*free_text)(char* text, const void* desc);
};

// Descriptors, one per node type.
struct xcmd_alt_desc {            // 0
    const xcmd_node* pairs;
    int count;
};
struct xcmd_action_desc {         // 1, 3
    int id;
    uint32_t flags;
    xcmd_handler_fn exec;
    xcmd_gen_fn gen;
    const xcmd_mode* mode;
};
struct xcmd_kwf_desc {            // 2
    const char* keyword;
    const char* help;
    uint32_t flags;
    xcmd_node next;
};
struct xcmd_kw_desc {             // 4
    const char* keyword;
    const char* help;
    xcmd_node next;
};
struct xcmd_word_desc {           // 5 word, 6 line
    int id;
    const char* name;
    const char* help;
    int min_len, max_len;
    int variant;
    xcmd_node next;
};
struct xcmd_num_desc {            // 7
    int id;
    const char* name;
    const char* help;
    uint32_t min, max;
    int is_signed;
    int base;
    xcmd_node next;
};
struct xcmd_typed_desc {          // 8
    int id;
    const char* name;
    const char* help;
    const xcmd_converter* conv;
    int rest_of_line;             // 1: the rest of the line; XCMD_TEXT_ARG: a word or a quoted text
    xcmd_node next;
};
struct xcmd_entry_desc {          // 10
    const char* keyword;
    const char* help;
    int value;
};
struct xcmd_choice_desc {         // 9
    int id;
    const xcmd_node* choices;
    int count;
    xcmd_node next;
};

extern const xcmd_node_ops xcmd_t_alt, xcmd_t_action_alt, xcmd_t_kwf, xcmd_t_action, xcmd_t_kw, xcmd_t_word,
    xcmd_t_line, xcmd_t_num, xcmd_t_typed, xcmd_t_choice, xcmd_t_entry;

struct xcmd_mode {
    const char* name;
    xcmd_node root;
};

// Base converters.
extern const xcmd_converter xcmd_conv_word, xcmd_conv_word_variant, xcmd_conv_line, xcmd_conv_line_variant,
    xcmd_conv_number, xcmd_conv_choice;
// A secret word (a key or a community) for typed nodes: the value is the
// text; the running-configuration display shows it as "********", the
// backup keeps it.
extern const xcmd_converter xcmd_conv_secret;
constexpr const char* XCMD_SECRET_MASK = "********";
constexpr int XCMD_SECRET_MAX = 128;  // a secret's value, in bytes
// A free text for typed nodes: a plain word, or a quoted text (a backslash escapes '"' and itself, and "\xHH" stands
// for any other byte outside printable ASCII), so that every value a page
// or the agent stores reads back. The value is the text (at most
// XCMD_TEXT_MAX bytes).
// Typed nodes with it take rest_of_line XCMD_TEXT_ARG. The quoted form may
// be empty ("").
constexpr int XCMD_TEXT_MAX = 255;
constexpr int XCMD_TEXT_ARG = 2;
extern const xcmd_converter xcmd_conv_text;
// The same for a secret free text (a community name): masked as a secret.
extern const xcmd_converter xcmd_conv_secret_text;
// Whether the display masks what the converter writes.
bool xcmd_conv_is_secret(const xcmd_converter* conv);

// The number converter's checks: 0, 10 (not a number of the node's base)
// or 13 (outside the range); the value in *v when v is not null.
int xcmd_number_check(const char* text, int len, const xcmd_num_desc* d, uint32_t* v);

// One argument on the walk's stack.
struct xcmd_arg {
    int id;
    const char* text;
    int len;
    const xcmd_converter* conv;  // none for a choice
    const void* desc;
    void* value;                 // what free value releases; the choice value
    bool fetched;
    bool converted;
};

// Per-command memory: blocks by key.
struct xcmd_pcmem_block {
    int key;
    int size;
    xcmd_pcmem_block* next;
};
struct xcmd_pcmem_list {
    xcmd_pcmem_block* head = nullptr;
};

struct xcmd_session_rec {
    xcmd_session* session;
    const xcmd_mode* enter_mode;   // set only while an action's handler runs
    xcmd_pcmem_list* mem;
};

struct xcmd_out_session;

// One entry of the running-configuration walk's generator stack: a keyword
// on the path (id -1, its text, no converter) or an argument slot that the
// generator fills through its converter's to_string.
struct xcmd_gen_slot {
    int id;
    char* text;                    // a keyword's own text, or an owned filled text
    const xcmd_converter* conv;
    const void* desc;
};

struct xcmd_ctx {
    int walk_type;                 // 1 line walk, 2 running configuration
    int kind;
    char* line;
    int len;
    int cursor;
    int capacity;                  // completion only
    xcmd_arg stack[XCMD_ARGS_MAX];
    int nargs;
    int fetch_failed;
    xcmd_session_rec s;
    // Running-configuration walk (walk type 2) only.
    xcmd_out_session* out;
    xcmd_gen_slot gen[XCMD_ARGS_MAX];
    int ngen;
    int gen_error;                 // a code a generator's fill left, 0 otherwise
};

// ---- session object
struct xcmd_session_ops {
    int (*open)(xcmd_session* s, const char* prompt);
    // line, length and kind of the next line; 0, 2 input ended, 3 idle.
    int (*read_line)(xcmd_session* s, char** line, int* len, int* kind);
    void (*report_error)(xcmd_session* s, int code, const char* line, int len);
    void (*close)(xcmd_session* s);
};

constexpr int XCMD_AREA_SIZE = 512;
constexpr int XCMD_PROMPTS_MAX = 8;

struct xcmd_session {
    xcmd_session_ops ops;
    // Script session state (restore): the text and the read position.
    const char* script;
    int script_pos;
    int script_len;
    // Console session state.
    int depth;
    char area[XCMD_AREA_SIZE];     // pushed prompts, then the line buffer
    int prompt_bytes;
    int prompt_len[XCMD_PROMPTS_MAX];
    int nprompts;
    const char* prompt;
    bool keep;                     // the last line is shown again
    bool input_ended;              // once set, every level's read ends at once
    uint64_t last_activity;        // hundredths of a second of uptime
};

// ---- walk
int xcmd_node_op(int op, const xcmd_node* node, xcmd_ctx* ctx);
int xcmd_line_walk(int kind, const xcmd_mode* mode, char* line, int len, int capacity, xcmd_session* session,
                   xcmd_pcmem_list* mem);
int xcmd_arg_get(xcmd_ctx* ctx, int id, void* out);
// A free-text argument (xcmd_conv_text) that holds a name of 1 to max_len
// characters: 0, else XCMD_E_LENGTH. Handlers check it once every argument
// is fetched (an unfetched one ends the session).
int xcmd_text_length_check(const char* text, int max_len);
int xcmd_call_handler(xcmd_handler_fn handler, xcmd_ctx* ctx, int id);
// Keyword rule: the keyword in full, case-sensitive, then a delimiter; "ex"
// at the very end of the text stands for "exit". Moves the cursor past it.
bool xcmd_keyword_match(xcmd_ctx* ctx, const char* keyword, bool consume);

void* xcmd_pcmem(xcmd_ctx* ctx, int key, int size);
void* xcmd_pcmem_lookup(xcmd_pcmem_list* list, int key);
int xcmd_pcmem_size(xcmd_pcmem_list* list, int key);
void xcmd_pcmem_remove(xcmd_pcmem_list* list, int key);
void xcmd_pcmem_release_all(xcmd_pcmem_list* list);

// ---- sessions
int xcmd_session_loop(const char* prompt, xcmd_session* session, const xcmd_mode* mode, xcmd_pcmem_list* mem);
int xcmd_session_run(const char* prompt, xcmd_session* session, const xcmd_mode* mode);
int xcmd_console_session(const char* prompt);
// True when the calling thread's last console session ended at its idle
// time-out (its result, 3, is also that of "logout").
bool xcmd_console_timed_out();
int xcmd_nested_mode(const char* prompt, xcmd_ctx* ctx);
// While on, the walks of the calling thread check their lines and run
// nothing: a line is matched and its arguments converted as the handler's
// fetches would, and the mode an action enters reads the lines that
// follow; no handler is called and no setting changes. A restore checks
// its whole text so before it changes anything.
void xcmd_check_set(bool on);
// What a check walk of the calling thread tells about each command it
// matches: `seen` gets the line's action once its arguments are checked,
// before the lines of a mode it enters, and nullptr once that mode ends;
// what it answers other than 0 refuses the line with that code. Null: no
// one is told.
typedef int (*xcmd_check_seen_fn)(const xcmd_action_desc* action);
void xcmd_check_watch(xcmd_check_seen_fn seen);
void xcmd_console_session_init(xcmd_session* session);
// True when the session's idle time-out has passed; `now` becomes its
// last-activity time.
bool xcmd_idle_timeout_check(xcmd_session* session, uint64_t now);
// Uptime in hundredths of a second.
uint64_t xcmd_uptime();

// The engine's pager prompt and key wait (help listings): 1 go on, 0 quit.
int xcmd_pager_wait();

// ---- running configuration (walk type 2)

// The output session of the walk: a memory buffer that takes the text's
// shape ("!" lines at depth 0, one blank per depth level).
struct xcmd_out_session_ops {
    int (*open)(xcmd_out_session* s);
    int (*write)(xcmd_out_session* s, const char* text, int len);
    int (*end_line)(xcmd_out_session* s);
    int (*report_error)(xcmd_out_session* s, int code, const char* text);
    int (*close)(xcmd_out_session* s);
};
struct xcmd_out_session {
    xcmd_out_session_ops ops;
    char* buffer;
    int used;
    int capacity;                  // bytes that may be written
    int depth;                     // -1 outside the walk
    int at_line_start;
    int mask_secrets;              // 1: secret arguments written as the mask
};

// Capacity of the configuration texts (backup, restore, display); the
// buffers hold one byte more for the terminating NUL.
constexpr int XCMD_CONFIG_TEXT_MAX = 1048576;

int xcmd_buffer_session_init(xcmd_out_session* s, char* buffer, int capacity);
int xcmd_script_session_init(xcmd_session* s, const char* text, int length);
// Walks the configure mode into buffer (capacity *length, plus the NUL);
// *length becomes the text's length. 0, or the code that stopped the walk.
int xcmd_build_running_config(char* buffer, int* length);
int xcmd_config_walk(const xcmd_mode* mode, xcmd_out_session* out);
int xcmd_config_walk_core(const xcmd_mode* mode, xcmd_out_session* out, xcmd_pcmem_list* mem);
// Fills the generator slot of argument id from a value in its converter's
// to_string form (a number or choice as a pointer to its 32-bit value, a
// word or line as its text).
int xcmd_gen_arg_get(xcmd_ctx* ctx, int id, const void* value);
// The restore of a configuration text. The whole text is read first with
// nothing run (xcmd_check_set): a line refused by the reading or by its
// words (an unknown command, a value out of range, an exit that leaves the
// configuration mode with lines after it) refuses it with nothing changed,
// and so does a text with no command (XCMD_E_NOT_TEXT). Then the items
// whose lines differ from the running settings' text, those that hold a
// setting no line carries (xcmd_items_uncarried: back to their factory
// values, the login account kept), and every item whose lines depend on
// them (xcmd_items_dependents) go to their factory values in the start-up's
// order and run the text's lines of those items as configure-mode
// commands, with every save held meanwhile: the outcome is what a board
// given the text from its factory settings reaches, and the other items
// never move. Saves every item when every line ran (0), the login password as it was saved
// (the text carries none). Otherwise puts back every setting as it ran
// before the text, saved or not (NVRAM untouched), and answers the code:
// XCMD_E_LINES_REFUSED for a refused line, XCMD_E_NOT_TEXT for an empty or
// binary text and XCMD_E_NO_ROOM without memory for the settings in use
// (nothing changed). One log line tells which, naming the first refused
// line (number and text); on a refusal `message` (when given) receives the
// same for the user, cut to `capacity`. The text runs on a console with no
// keyboard: a line that asks for input is refused (XCMD_E_INPUT as its
// code), and so is an "exit" that leaves the configuration mode with
// commands after it (XCMD_E_LEAVES); what the lines print never reaches a
// console, and the lines that ran but printed a warning are listed in
// `message` (at most 20, then their count). XCMD_E_NOT_SAVED when every
// line ran but the save failed. A kept restore that changes how the board
// is reached (management address, mask, gateway, DHCP, management VLAN)
// leaves the board as it was (the new settings saved) until
// xcmd_restore_address_move, so that its answer reaches the user; a later
// restore starts from that pending move and, refused, leaves it pending. A
// kept restore whose save failed leaves no move pending.
int xcmd_restore_config(char* text, int length, char* message = nullptr, int capacity = 0);
// Moves the management interface and VLAN to what the last kept restore
// set: 1 when they moved (and are saved), 0 when nothing was pending, -1 on
// a failure (logged).
int xcmd_restore_address_move();
// Room for the message of xcmd_restore_config.
constexpr int XCMD_RESTORE_MESSAGE_MAX = 4096;
// Prints the running configuration on the caller's console from the thread
// "show_running_config" and returns when it has finished.
void console_show_running_config();

int xcmd_runcfg_alt(xcmd_ctx* ctx, const void* desc);
int xcmd_runcfg_action_alt(xcmd_ctx* ctx, const void* desc);
int xcmd_runcfg_action(xcmd_ctx* ctx, const void* desc);
int xcmd_runcfg_kwf(xcmd_ctx* ctx, const void* desc);
int xcmd_runcfg_kw(xcmd_ctx* ctx, const void* desc);
int xcmd_runcfg_word(xcmd_ctx* ctx, const void* desc);
int xcmd_runcfg_line(xcmd_ctx* ctx, const void* desc);
int xcmd_runcfg_num(xcmd_ctx* ctx, const void* desc);
int xcmd_runcfg_typed(xcmd_ctx* ctx, const void* desc);
int xcmd_runcfg_choice(xcmd_ctx* ctx, const void* desc);
