/*
 * Gives the application its services above the kernel layer: a table of name=value properties,
 * printing to console and log file, line input, and file access. A local file name is first
 * expanded to an absolute path against the current directory, while network names go to the
 * network layer or are refused. Closing a file that was opened for writing, or changing the
 * directory tree, ends in one shared write-back step that syncs the file store to flash unless a
 * hold flag is set. The property code reads and saves its text file through these same calls and
 * raises the hold to save syncs. sal_appl_init must run before files or properties are used, since
 * it mounts the store, sets the directory and loads the table.
 */
#include "core/sal_appl.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "core/flashfs.h"
#include "core/log.h"
#include "core/sal.h"
#include "core/sal_netio.h"
#include "platform/hw.h"

namespace {
constexpr int kLineMax = 128;       // 127 characters and the NUL
// Formatted text beyond 5119 characters is cut in the output, though the print calls still return
// the full length.
constexpr int kConsoleBuf = 5120;

// Head of a singly linked list that owns its entries and their strings. Names are unique because
// both ways of adding an entry look the name up first. New names from sal_config_set go to the
// front, and those from the file go to the end.
sal_config_entry* g_config = nullptr;
std::string g_file = "config.bcm";
std::string g_tmpfile = "config.tmp";

bool g_console_on = true;
FILE* g_logfile = nullptr;
std::string g_logfile_name;
// Read by every thread that prints, set at start-up while they already run.
std::atomic<uint32_t> g_debug{SAL_DEBUG_DEFAULT};
// Made once by the first printer, which may come before sal_appl_init.
sal_mutex_t console_lock() {
    static const sal_mutex_t m = sal_mutex_create("console mutex");
    return m;
}

// The layer's own copy of the current directory, which sal_expand_file puts before relative names.
// Only sal_cd changes it, after the file layer has accepted the new directory.
std::string g_cwd = "/";
std::string g_home = "/";
// While true, write_back does nothing. Code that raises it for a batch of file operations saves
// the old value and puts it back, so that holds can nest.
bool g_hold_sync = false;
bool g_init = false;

// Streams and descriptors opened for writing: their close changes the file
// store and is written back.
std::mutex g_open_mu;
// Both sets are touched only under g_open_mu. An entry lives from a successful open for writing
// until the matching close removes it.
std::set<FILE*> g_wstreams;
std::set<int> g_wfds;

char* dup(const char* s) {
    size_t n = std::strlen(s);
    auto* p = static_cast<char*>(sal_alloc(n + 1, "sal_config"));
    if (p) std::memcpy(p, s, n + 1);
    return p;
}

void free_entry(sal_config_entry* e) {
    sal_free(e->name);
    sal_free(e->value);
    sal_free(e);
}

// The hash is a cheap filter before the string comparison. Different names can share a hash, so
// the comparison decides.
sal_config_entry* find(const char* name) {
    uint16_t h = sal_config_hash(name);
    for (sal_config_entry* e = g_config; e; e = e->next)
        if (e->hash == h && std::strcmp(e->name, name) == 0) return e;
    return nullptr;
}

// Copies both strings, so the caller keeps its own. The entry comes back unlinked; if one of the
// allocations fails the result is null and the table is untouched.
sal_config_entry* make_entry(const char* name, const char* value, uint16_t line) {
    auto* e = static_cast<sal_config_entry*>(sal_alloc(sizeof(sal_config_entry), "sal_config"));
    if (!e) return nullptr;
    e->next = nullptr;
    e->name = dup(name);
    e->value = dup(value);
    e->line = line;
    e->hash = sal_config_hash(name);
    if (!e->name || !e->value) {
        free_entry(e);
        return nullptr;
    }
    return e;
}

void free_list() {
    while (g_config) {
        sal_config_entry* n = g_config->next;
        free_entry(g_config);
        g_config = n;
    }
}

void trim_right(char* s) {
    size_t n = std::strlen(s);
    while (n > 0 && std::strchr(" \t\f\v\r\n", s[n - 1])) s[--n] = 0;
}

// "r+" counts as writing because of the plus sign, while "r" and "rb" do not. The answer decides
// whether closing the stream triggers a write-back.
bool is_write_mode(const char* mode) { return mode && (mode[0] == 'w' || mode[0] == 'a' || std::strchr(mode, '+')); }

void write_back() {
    if (!g_hold_sync) sal_flash_sync();
}
}  // namespace

// ---------------------------------------------------------------- properties

uint16_t sal_config_hash(const char* name) {
    size_t n = std::strlen(name);
    if (n == 0) return 0;
    auto first = static_cast<unsigned char>(name[0]), last = static_cast<unsigned char>(name[n - 1]);
    return static_cast<uint16_t>((first * 256u | last * 16u | n) % 65536u);
}

// Each new name goes to the front of the list, so on an empty table "os" ends up last. Values
// already set under these names are overwritten.
void sal_config_defaults_set() {
    sal_config_set("os", "ecos");
    sal_config_set("phy_automedium_ge0", "1");
    sal_config_set("phy_automedium_ge1", "1");
    sal_config_set("phy_fiber_pref_ge0", "1");
    sal_config_set("phy_fiber_pref_ge1", "1");
}

// A null or empty file name turns persistence off: refresh then stops after the defaults, and
// flush returns 0 without writing. With a file name set, flush insists on a temporary name too.
int sal_config_file_set(const char* file, const char* tmpfile) {
    g_file = file ? file : "";
    g_tmpfile = tmpfile ? tmpfile : "";
    return 0;
}

// Rebuilds the table from nothing, so values set at run time and not flushed are lost, and
// pointers obtained from sal_config_get become invalid. If the file cannot be opened the result is
// -1, with the defaults in place.
int sal_config_refresh() {
    free_list();
    sal_config_defaults_set();
    for (sal_config_entry* e = g_config; e; e = e->next) e->line = 0;
    if (g_file.empty()) return 0;
    FILE* f = sal_fopen(g_file.c_str(), "r");
    if (!f) return -1;
    char line[kLineMax];
    int lineno = 0;
    while (std::fgets(line, sizeof line, f)) {
        ++lineno;
        if (line[0] == '#') continue;
        // Only the right end is trimmed. Blanks at the start of the line or around the equals sign
        // stay part of the name or value, so "a =1" defines the name "a " with a trailing blank.
        trim_right(line);
        if (!line[0]) continue;
        char* eq = std::strchr(line, '=');
        if (!eq) {
            sal_printf("sal_config_refresh: format error in %s on line %d (ignored)\n", g_file.c_str(), lineno);
            continue;
        }
        *eq = 0;
        const char* name = line;
        const char* value = eq + 1;
        sal_config_entry* e = find(name);
        if (!e) {
            sal_config_entry* n = make_entry(name, value, static_cast<uint16_t>(lineno));
            if (!n) {
                sal_printf("sal_config_parse: Memory allocation failed\n");
                continue;
            }
            sal_config_entry** pp = &g_config;
            while (*pp) pp = &(*pp)->next;
            *pp = n;
        } else if (e->line == 0) {
            // The copy is made before the old value is freed, so a failed allocation leaves the
            // default usable.
            char* v = dup(value);
            if (!v) {
                sal_printf("sal_config_parse: Memory allocation failed\n");
                continue;
            }
            sal_free(e->value);
            e->value = v;
            e->line = static_cast<uint16_t>(lineno);
        } else {
            sal_printf("sal_config_refresh: ignoring duplicate entry \"%s\"\n"
                       "                    %s line %d (first defined on line %d)\n",
                       name, g_file.c_str(), lineno, e->line);
        }
    }
    // The start-up read changes nothing; its close is not written back.
    bool hold = g_hold_sync;
    g_hold_sync = true;
    sal_fclose(f);
    g_hold_sync = hold;
    return 0;
}

const char* sal_config_get(const char* name) {
    if (!name) return nullptr;
    sal_config_entry* e = find(name);
    return e ? e->value : nullptr;
}

// The caller starts with *name null and passes the returned name back for the next step. Each step
// looks that name up again, so removing the current entry between calls ends the walk with -1, as
// the end of the list does. The strings returned belong to the table.
int sal_config_get_next(char** name, char** value) {
    if (!name || !value) return -1;
    sal_config_entry* e = nullptr;
    if (!*name) {
        e = g_config;
    } else {
        sal_config_entry* cur = find(*name);
        if (!cur) return -1;
        e = cur->next;
    }
    if (!e) return -1;
    *name = e->name;
    *value = e->value;
    return 0;
}

// A null value removes the entry, and removing an unknown name is an error. Only the table changes
// here; sal_config_flush puts it in the file.
int sal_config_set(const char* name, const char* value) {
    if (!name || !*name) return -1;
    sal_config_entry* e = find(name);
    if (e) {
        if (!value) {
            for (sal_config_entry** pp = &g_config; *pp; pp = &(*pp)->next) {
                if (*pp == e) {
                    *pp = e->next;
                    free_entry(e);
                    break;
                }
            }
            return 0;
        }
        // Copying first keeps the old value when memory runs out, and lets the caller pass a
        // pointer to the current value itself. The entry keeps its place and its line number.
        char* v = dup(value);
        if (!v) return -1;
        sal_free(e->value);
        e->value = v;
        return 0;
    }
    if (!value) return -1;
    sal_config_entry* n = make_entry(name, value, 0);
    if (!n) return -1;
    n->next = g_config;
    g_config = n;
    return 0;
}

// Writes a complete new file under the temporary name and then renames it over the old one, so a
// failure to open the temporary file leaves the saved properties as they were. Comments, blank
// lines and the order of known names carry over from the old file.
int sal_config_flush() {
    if (g_file.empty()) return 0;
    SAL_CHECK(!g_tmpfile.empty());
    bool hold = g_hold_sync;
    g_hold_sync = true;  // one write-back when the file is in place
    FILE* out = sal_fopen(g_tmpfile.c_str(), "w");
    if (!out) {
        g_hold_sync = hold;
        sal_printf("sal_config_flush: variables not saved\n");
        return -1;
    }
    std::set<std::string> written;
    // Without an old file this pass is skipped, and the whole table is written by the loop further
    // down.
    if (FILE* in = sal_fopen(g_file.c_str(), "r")) {
        char line[kLineMax];
        int lineno = 0;
        while (std::fgets(line, sizeof line, in)) {
            ++lineno;
            trim_right(line);
            char* eq = std::strchr(line, '=');
            if (!line[0] || (line[0] == '#' && !eq)) {
                std::fprintf(out, "%s\n", line);
                continue;
            }
            if (!eq) {
                sal_printf("sal_config_flush: format error in %s on line %d (removed)\n", g_file.c_str(), lineno);
                continue;
            }
            *eq = 0;
            // A commented-out assignment is treated like a live one. With a=2 in the table, "#a=1"
            // becomes "a=2" in its old place, and a further "a=3" becomes "#a=3". An assignment
            // whose name has left the table is kept as a comment as well.
            const char* name = line[0] == '#' ? line + 1 : line;
            sal_config_entry* e = find(name);
            if (e && !written.count(name)) {
                std::fprintf(out, "%s=%s\n", name, e->value);
                written.insert(name);
            } else {
                std::fprintf(out, "#%s=%s\n", name, eq + 1);
            }
        }
        sal_fclose(in);
    }
    // Names that the old file did not mention are appended in table order.
    for (sal_config_entry* e = g_config; e; e = e->next)
        if (!written.count(e->name)) std::fprintf(out, "%s=%s\n", e->name, e->value);
    sal_fclose(out);
    // The output has to be closed before the rename, so that its buffered text is in the file that
    // takes the final name. If the rename fails, the temporary file is removed and the error is
    // returned.
    int r = sal_rename(g_tmpfile.c_str(), g_file.c_str());
    if (r) sal_remove(g_tmpfile.c_str());
    // The hold goes back to the caller's setting before the write-back, so a caller that holds
    // syncs itself still gets none here.
    g_hold_sync = hold;
    write_back();
    return r;
}

void sal_config_show() {
    for (sal_config_entry* e = g_config; e; e = e->next) sal_printf("\t%s=%s\n", e->name, e->value);
}

// ---------------------------------------------------------------- printing

int sal_console_vprintf(const char* fmt, va_list ap) {
    // Taking the console mutex may block, which is not allowed while interrupts are locked, so
    // such output is dropped and 0 returned.
    if (sal_int_locked()) return 0;
    // Being static, the buffer takes no thread stack, but all printers share it. It must be filled
    // and written out under the console lock.
    static char buf[kConsoleBuf];
    sal_mutex_guard console(console_lock());
    int n = sal_vsnprintf(buf, sizeof buf, fmt, ap);
    sal_thread_t self = sal_thread_self();
    // Output of threads other than the registered main thread gets the thread's name in front, as
    // in "[name]text". The prefix is not part of the returned length.
    if (self != sal_thread_main_get()) {
        char name[80];
        if (sal_thread_name(self, name, sizeof name)) std::printf("[%s]", name);
    }
    std::fputs(buf, stdout);
    std::fflush(stdout);
    return n;
}

int sal_console_printf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = sal_console_vprintf(fmt, ap);
    va_end(ap);
    return n;
}

int sal_console_cprintf(const char* fmt, ...) {
    if (!g_console_on) return 0;
    va_list ap;
    va_start(ap, fmt);
    int n = sal_console_vprintf(fmt, ap);
    va_end(ap);
    return n;
}

int sal_vprintf(const char* fmt, va_list ap) {
    int n = 0;
    if (g_logfile) {
        // Formatting uses up an argument list, so the log file gets a copy and the console the
        // original. With both active, the length returned is the console's.
        va_list cp;
        va_copy(cp, ap);
        n = sal_logfile_vprintf(fmt, cp);
        va_end(cp);
    }
    if (g_console_on) n = sal_console_vprintf(fmt, ap);
    return n;
}

namespace {
// Atomic besides the stdout lock: that lock orders the output, but the
// thread checker does not know it as a lock, and the services print their
// start lines from threads of their own.
std::atomic<bool> g_console_line_open{false};
}  // namespace

// Records whether the console's last line is unfinished, so that sal_console_line_start knows
// whether to break it first.
void sal_console_line_open(bool open) {
    flockfile(stdout);
    g_console_line_open.store(open);
    funlockfile(stdout);
}

void sal_console_line_start() {
    flockfile(stdout);
    // The exchange reads and clears the flag in one step: if two threads arrive together, the
    // first prints the newline and the second finds the flag already false.
    if (g_console_line_open.exchange(false)) std::fputc('\n', stdout);
    funlockfile(stdout);
}

int sal_printf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = sal_vprintf(fmt, ap);
    va_end(ap);
    return n;
}

int sal_console_enable_set(int on) {
    int prev = g_console_on;
    g_console_on = on != 0;
    return prev;
}
int sal_console_enable_get() { return g_console_on; }

int sal_logfile_open(const char* name, int append) {
    if (!name || !*name) return -1;
    if (g_logfile) sal_fclose(g_logfile);
    // The old log ends here whether or not the new one opens, so the error message below reaches
    // only the console. The remembered name changes only on success.
    g_logfile = nullptr;
    FILE* f = sal_fopen(name, append ? "a" : "w");
    if (!f) {
        sal_printf("%s: %s\n", "Error opening file", std::strerror(errno));
        return -1;
    }
    g_logfile = f;
    g_logfile_name = name;
    return 0;
}

int sal_logfile_close() {
    if (!g_logfile) {
        sal_printf("File logging is not on\n");
        return -1;
    }
    // The shared pointer is cleared before the close, so text printed from then on no longer goes
    // to the closing stream. The file name is kept, which lets sal_logfile_enable resume later.
    FILE* f = g_logfile;
    g_logfile = nullptr;
    sal_fclose(f);
    return 0;
}

int sal_logfile_enable(int on) {
    if (on) {
        if (g_logfile) return 0;
        if (g_logfile_name.empty()) {
            sal_printf("Logging file not opened, can't enable\n");
            return -1;
        }
        // Resuming appends, even if the log was first opened to be overwritten, so earlier text
        // survives a pause.
        FILE* f = sal_fopen(g_logfile_name.c_str(), "a");
        if (!f) {
            sal_printf("%s: %s\n", "Error opening file", std::strerror(errno));
            return -1;
        }
        g_logfile = f;
        return 0;
    }
    if (g_logfile) {
        FILE* f = g_logfile;
        g_logfile = nullptr;
        sal_fclose(f);
    }
    return 0;
}

int sal_logfile_active() { return g_logfile != nullptr; }
const char* sal_logfile_name_get() { return g_logfile_name.empty() ? nullptr : g_logfile_name.c_str(); }

int sal_logfile_vprintf(const char* fmt, va_list ap) {
    if (!g_logfile) return 0;
    // This buffer takes 5 KB of the calling thread's stack, unlike the console's static one; a
    // thread that may print while a log file is open needs room for it.
    char buf[kConsoleBuf];
    int n = sal_vsnprintf(buf, sizeof buf, fmt, ap);
    std::fputs(buf, g_logfile);
    std::fflush(g_logfile);
    return n;
}

int sal_logfile_printf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = sal_logfile_vprintf(fmt, ap);
    va_end(ap);
    return n;
}

uint32_t sal_debug_flags_set(uint32_t word) {
    return g_debug.exchange(word);
}
// Returns the word as it was before the bits were added, like sal_debug_flags_set.
uint32_t sal_debug_flags_add(uint32_t bits) {
    return g_debug.fetch_or(bits);
}
uint32_t sal_debug_flags_get() { return g_debug; }
// True only if all bits of the mask are set; a mask of 0 is therefore true.
int sal_debug_check(uint32_t mask) { return (g_debug & mask) == mask; }

// Serves two independent outputs. Printing needs every bit of flags enabled in the debug word,
// whereas errors and warnings go to the log whatever that word holds.
void sal_debug_vprintf(uint32_t flags, const char* fmt, va_list ap) {
    if ((g_debug & flags) == flags) {
        va_list cp;
        va_copy(cp, ap);
        sal_vprintf(fmt, cp);
        va_end(cp);
    }
    flags &= ~0x10000u;
    if (!(flags & (SAL_DEBUG_ERR | SAL_DEBUG_WARN))) return;
    // With both bits present, the error level wins.
    int level = (flags & SAL_DEBUG_ERR) ? LOG_LEVEL_ERROR : LOG_LEVEL_WARNING;
    uint32_t rest = flags & ~(SAL_DEBUG_ERR | SAL_DEBUG_WARN);
    char text[LOG_TEXT_MAX + 1];
    sal_vsnprintf(text, sizeof text, fmt, ap);
    if (!rest) {
        log_text(level, LOG_MODULE_NONE, text);
        return;
    }
    // Each remaining bit number serves as a log module number, and the text is logged once per
    // bit: bits 3 and 5 give two records, for modules 3 and 5.
    for (uint32_t bit = 0; bit < 32; ++bit)
        if (rest & (1u << bit)) log_text(level, bit, text);
}

void sal_debugf(uint32_t flags, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    sal_debug_vprintf(flags, fmt, ap);
    va_end(ap);
}

// ---------------------------------------------------------------- line input

char* sal_readline(const char* prompt, char* buf, int size, const char* def) {
    if (!buf || size < 2) return nullptr;
    if (prompt) {
        if (def)
            sal_printf("%s[%s] ", prompt, def);
        else
            sal_printf("%s", prompt);
    }
    int used = 0;
    for (;;) {
        if (!std::fgets(buf + used, size - used, stdin)) {
            std::clearerr(stdin);
            return nullptr;
        }
        size_t n = std::strlen(buf + used);
        bool had_nl = n > 0 && buf[used + n - 1] == '\n';
        if (had_nl) buf[used + --n] = 0;
        for (size_t i = 0; i < n; ++i) {
            unsigned char c = static_cast<unsigned char>(buf[used + i]);
            // Control characters become blanks, except bell and tab. Bytes from 0x80 up pass
            // unchanged.
            if ((c < 0x20 && c != '\a' && c != '\t') || c == 0x7F) buf[used + i] = ' ';
        }
        if (!had_nl) {
            // The rest of an over-long line is dropped.
            int c;
            while ((c = std::fgetc(stdin)) != EOF && c != '\n') {
            }
        }
        used += static_cast<int>(n);
        if (g_logfile) sal_logfile_printf("%s\n", buf);
        if (used >= size - 1) sal_printf("WARNING: input line truncated to %d chars\n", size - 1);
        // For "ab\" followed by "cd", used goes from 3 back to 2, the second read starts over the
        // backslash, and the result is "abcd". A backslash that fills the last usable position is
        // kept as text, since there is no room for more.
        if (used > 0 && buf[used - 1] == '\\' && used < size - 1) {
            // Continued on the next line, from the backslash on.
            --used;
            buf[used] = 0;
            sal_printf("%s", prompt && *prompt ? "? " : "");
            continue;
        }
        break;
    }
    // The default applies only when the finished line, continuations included, is empty.
    if (used == 0 && def) std::snprintf(buf, static_cast<size_t>(size), "%s", def);
    return buf;
}

// Gives the first character of the line, 0 for an empty line and -1 at end of input; the rest of
// the line is discarded.
int sal_readchar(const char* prompt) {
    char buf[64];
    if (!sal_readline(prompt, buf, sizeof buf, nullptr)) return -1;
    return static_cast<unsigned char>(buf[0]);
}

// ---------------------------------------------------------------- files

int sal_expand_file(const char* name, char* out, int size) {
    if (!name || !out || size <= 0) return -1;
    std::string full;
    if (name[0] == '/') {
        full = name;
    } else if (const char* colon = std::strchr(name, ':')) {
        full.push_back('/');
        full.append(colon[1] == '/' ? colon + 2 : colon + 1);
    } else {
        full = g_cwd;
        if (full != "/") full.push_back('/');
        full.append(name);
    }
    // A name that does not fit is refused, never cut.
    if (full.size() + 1 > static_cast<size_t>(size)) return -1;
    std::memcpy(out, full.c_str(), full.size() + 1);
    return 0;
}

FILE* sal_fopen(const char* name, const char* mode) {
    if (sal_netio_name(name)) return sal_netio_fopen(name, mode);
    char path[FIO_PATH_MAX];
    if (sal_expand_file(name, path, sizeof path)) {
        sal_printf("Error: Cannot expand file name\n");
        // Callers such as sal_logfile_open print strerror(errno) after a failed open, so this path
        // has to set a reason itself.
        errno = ENAMETOOLONG;
        return nullptr;
    }
    FILE* f = fio_fopen(path, mode);
    if (f && is_write_mode(mode)) {
        std::lock_guard<std::mutex> g(g_open_mu);
        g_wstreams.insert(f);
    }
    return f;
}

int sal_fclose(FILE* f) {
    if (!f) return -1;
    // A result of 1 from the network layer means go on with the ordinary close; anything else is
    // the final result. sal_close follows the same convention.
    if (int r = sal_netio_fclose(f); r != 1) return r;
    // The entry is removed before the close. Once closed, the same pointer may be handed to
    // another thread's open, and a late removal would delete that thread's mark.
    bool wrote;
    {
        std::lock_guard<std::mutex> g(g_open_mu);
        wrote = g_wstreams.erase(f) > 0;
    }
    int r = std::fclose(f);
    if (r == 0 && wrote) write_back();
    return r == 0 ? 0 : -1;
}

int sal_open(const char* name, int flags) {
    if (sal_netio_name(name)) return sal_netio_open(name, flags);
    char path[FIO_PATH_MAX];
    if (sal_expand_file(name, path, sizeof path)) {
        sal_printf("Error: Cannot expand file name\n");
        return -1;
    }
    int fd = fio_open(path, flags);
    if (fd >= 0 && (flags & O_ACCMODE) != O_RDONLY) {
        std::lock_guard<std::mutex> g(g_open_mu);
        g_wfds.insert(fd);
    }
    return fd;
}

int sal_close(int fd) {
    if (int r = sal_netio_close(fd); r != 1) return r;
    bool wrote;
    {
        std::lock_guard<std::mutex> g(g_open_mu);
        // Removed before the close for the same reason as with streams: the descriptor number can
        // be reused at once.
        wrote = g_wfds.erase(fd) > 0;
    }
    int r = fio_close(fd);
    if (r == 0 && wrote) write_back();
    return r;
}

namespace {
// Common frame for remove, mkdir and rmdir: refuse network names, expand the path, run the
// operation, and write back only if it succeeded.
template <class F>
int path_op(const char* name, const char* netio_op, F op) {
    if (sal_netio_name(name)) return sal_netio_refuse(netio_op);
    char path[FIO_PATH_MAX];
    if (sal_expand_file(name, path, sizeof path)) {
        sal_printf("Error: Cannot expand file name\n");
        return -1;
    }
    if (op(path) < 0) return -1;
    write_back();
    return 0;
}
}  // namespace

int sal_remove(const char* name) { return path_op(name, "remove", [](const char* p) { return fio_remove(p); }); }
int sal_mkdir(const char* name) { return path_op(name, "mkdir", [](const char* p) { return fio_mkdir(p); }); }
int sal_rmdir(const char* name) { return path_op(name, "rmdir", [](const char* p) { return fio_rmdir(p); }); }

int sal_rename(const char* from, const char* to) {
    if (sal_netio_name(from)) return sal_netio_refuse("rename");
    // The source may carry a device prefix, which expansion strips, but a colon anywhere in the
    // destination is refused.
    if (!to || std::strchr(to, ':')) {
        sal_printf("Error: Destination must be plain pathname\n");
        return -1;
    }
    char a[FIO_PATH_MAX], b[FIO_PATH_MAX];
    if (sal_expand_file(from, a, sizeof a) || sal_expand_file(to, b, sizeof b)) {
        sal_printf("Error: Cannot expand file name\n");
        return -1;
    }
    if (fio_rename(a, b) < 0) return -1;
    write_back();
    return 0;
}

sal_dir_t* sal_opendir(const char* name) {
    if (sal_netio_name(name)) {
        sal_netio_refuse("opendir");
        return nullptr;
    }
    char path[FIO_PATH_MAX];
    if (sal_expand_file(name, path, sizeof path)) {
        sal_printf("Error: Cannot expand file name\n");
        return nullptr;
    }
    return fio_opendir(path);
}

sal_dirent_t* sal_readdir(sal_dir_t* d) { return fio_readdir(d); }
int sal_closedir(sal_dir_t* d) { return fio_closedir(d); }

int sal_ls(const char* name, const char* flags) {
    if (sal_netio_name(name)) return sal_netio_refuse("ls");
    char path[FIO_PATH_MAX];
    // A null name lists the current directory, by way of "." appended to its path.
    if (sal_expand_file(name ? name : ".", path, sizeof path)) {
        sal_printf("Failed to expand file name: \"%s\"\n", name ? name : "");
        return -1;
    }
    bool lng = flags && std::strchr(flags, 'l');
    struct stat st;
    if (fio_stat(path, &st) < 0) {
        sal_printf("ls: Listing failed.\n");
        return -1;
    }
    auto show = [&](const char* label, const char* full) {
        sal_printf("%14s", label);
        if (lng) {
            struct stat s;
            if (fio_stat(full, &s) == 0)
                sal_printf(" [mode %08x ino %08x nlink %d size %d]", static_cast<unsigned>(s.st_mode),
                           static_cast<unsigned>(s.st_ino), static_cast<int>(s.st_nlink), static_cast<int>(s.st_size));
            else
                sal_printf(" <no status available>");
        }
        sal_printf("\n");
    };
    if (!S_ISDIR(st.st_mode)) {
        show(name, path);
        return 0;
    }
    fio_dir* d = fio_opendir(path);
    if (!d) {
        sal_printf("opendir failed\n");
        return -1;
    }
    while (fio_dirent* e = fio_readdir(d)) {
        // The root already ends in a slash, so none is added there: "/" and "a" give "/a", while
        // "/x" and "a" give "/x/a".
        std::string full = std::string(path) + (std::strcmp(path, "/") ? "/" : "") + e->d_name;
        show(e->d_name, full.c_str());
    }
    fio_closedir(d);
    return 0;
}

// Null means the home directory. If the change fails, g_cwd keeps its value and relative names
// resolve as before.
int sal_cd(const char* path) {
    const char* target = path ? path : g_home.c_str();
    char full[FIO_PATH_MAX];
    if (sal_expand_file(target, full, sizeof full)) {
        sal_printf("Error: Cannot expand file name\n");
        return -1;
    }
    int r = fio_chdir(full);
    if (r) {
        sal_printf("chdir(%s) = %d\n", full, r);
        return r;
    }
    char cwd[FIO_PATH_MAX];
    if (fio_getcwd(cwd, sizeof cwd)) g_cwd = cwd;  // ".", ".." and "//" resolved
    return 0;
}

char* sal_getcwd(char* buf, int size) {
    if (!buf || size <= 0 || g_cwd.size() + 1 > static_cast<size_t>(size)) return nullptr;
    std::memcpy(buf, g_cwd.c_str(), g_cwd.size() + 1);
    return buf;
}

// The path is only stored; whether it exists shows when sal_cd is called with null.
int sal_homedir_set(const char* path) {
    g_home = std::string(path ? path : "/");
    return 0;
}

char* sal_homedir_get(char* buf, int size) {
    if (!buf || size <= 0 || g_home.size() + 1 > static_cast<size_t>(size)) return nullptr;
    std::memcpy(buf, g_home.c_str(), g_home.size() + 1);
    return buf;
}

int sal_flash_init() { return flashfs_mount(); }
int sal_flash_sync() { return flashFsSync(); }
int sal_flash_boot() { return -1; }

// ---------------------------------------------------------------- memory and platform

void sal_dcache_flush(void* addr, int len) { plat_cache_flush(addr, len > 0 ? static_cast<size_t>(len) : 0); }
void sal_dcache_invalidate(void* addr, int len) { plat_cache_invalidate(addr, len > 0 ? static_cast<size_t>(len) : 0); }
uint32_t sal_mem_read32(int, uint32_t addr) { return hw_read32(addr); }
uint16_t sal_mem_read16(int, uint32_t addr) { return hw_read16(addr); }
uint8_t sal_mem_read8(int, uint32_t addr) { return hw_read8(addr); }

// Folds only A to Z, and other bytes compare by unsigned value. "Ab" against "aC" gives 'b' - 'c'
// = -1. Testing the end of a alone is enough, since a zero difference there means b ends too.
int sal_strcasecmp(const char* a, const char* b) {
    auto fold = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
    for (;; ++a, ++b) {
        int d = fold(static_cast<unsigned char>(*a)) - fold(static_cast<unsigned char>(*b));
        if (d || !*a) return d;
    }
}

int sal_strncasecmp(const char* a, const char* b, size_t n) {
    auto fold = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
    for (; n > 0; --n, ++a, ++b) {
        int d = fold(static_cast<unsigned char>(*a)) - fold(static_cast<unsigned char>(*b));
        if (d || !*a) return d;
    }
    return 0;
}

int sal_rand() {
    auto r = [] { return static_cast<uint32_t>(std::rand()); };
    // The C standard promises only 15 random bits per rand call. Three draws shifted by 22, 11 and
    // 0 overlap to cover the whole word, and the mask clears the sign bit, so the result is never
    // negative.
    return static_cast<int>(((r() << 22) ^ (r() << 11) ^ r()) & 0x7fffffffu);
}
void sal_srand(unsigned seed) { std::srand(seed); }
int sal_date_set(void*) { return -1; }
int sal_date_get(void*) { return -1; }
int sal_addr_probe() { return 0; }

// Later calls return 0 and do nothing. The order matters: the store is mounted before the
// directory is set, and the directory is "/" when the relative name "config.bcm" is expanded to
// "/config.bcm". A missing file does not fail start-up; the defaults then stand.
int sal_appl_init() {
    if (g_init) return 0;
    g_init = true;
    console_lock();
    sal_flash_init();
    sal_homedir_set("/");
    sal_cd(nullptr);
    g_hold_sync = true;
    sal_config_refresh();
    g_hold_sync = false;
    return 0;
}
