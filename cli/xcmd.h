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
    int rest_of_line;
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
int xcmd_nested_mode(const char* prompt, xcmd_ctx* ctx);
void xcmd_console_session_init(xcmd_session* session);
// True when the session's idle time-out has passed; `now` becomes its
// last-activity time.
bool xcmd_idle_timeout_check(xcmd_session* session, uint64_t now);
// Uptime in hundredths of a second.
uint64_t xcmd_uptime();

// The engine's pager prompt and key wait (help listings): 1 go on, 0 quit.
int xcmd_pager_wait();
