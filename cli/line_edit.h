// The console line editor shared by the entry console, the command-line
// engine and the password prompts: cursor keys, a line history, masked
// input, and '?' and TAB for the engine.
#pragma once
#include <mutex>

constexpr int CLI_HISTORY_LINES = 10;
constexpr int CLI_HISTORY_LINE_SIZE = 256;

// A line history shared by the sessions of one interpreter; updated under
// its lock. index and highest start at -1 (empty).
struct cli_history {
    std::mutex mu;
    char lines[CLI_HISTORY_LINES][CLI_HISTORY_LINE_SIZE] = {};
    int index = -1;
    int highest = -1;
};

struct cli_edit {
    char* buf;
    int size;                 // bytes of buf; a longer line than size - 1 is refused at its end
    bool hidden = false;      // echo '*', keep out of the history
    bool help_keys = false;   // '?' and TAB end the edit (engine)
    bool keep = false;        // buf holds text to show and go on editing
    cli_history* history = nullptr;
};

enum : int {
    CLI_EDIT_END = 0,         // the input ended
    CLI_EDIT_LINE = 1,
    CLI_EDIT_HELP = -1,
    CLI_EDIT_COMPLETE = -2,
};

int cli_line_edit(const cli_edit& e);

// True when the calling thread's console is a session socket.
bool cli_remote();

// A line typed at a password prompt (mask: echoed as '*'), kept in no
// history: 1 with it, 0 when the input ended.
int cli_passwd_read_line(char* buffer, int size, int mask);
