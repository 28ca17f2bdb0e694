// The entry console's line splitting: words, quotes, backslashes, ';' and
// the 16-word limit, on a line as the console's buffer holds it.
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "cli/console.h"
#include "cli/console_channel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Messages go nowhere: the thread's console is a sink.
    static const int sink = open("/dev/null", O_RDWR);
    cons_set_thread_socket(sink);
    char line[CONSOLE_LINE_SIZE];
    size_t n = size < sizeof line - 1 ? size : sizeof line - 1;
    std::memcpy(line, data, n);
    line[n] = 0;
    char* p = line;
    while (*p == ' ' || *p == '\t') ++p;
    while (*p) {
        char* before = p;
        int argc = 0;
        char* argv[CONSOLE_ARGS_MAX] = {};
        console_parse(&p, &argc, argv);
        if (argc < 0 || argc > CONSOLE_ARGS_MAX || p <= before || p > line + n) __builtin_trap();
        for (int i = 0; i < argc; ++i)
            if (argv[i] < line || argv[i] > line + n || std::strlen(argv[i]) > n) __builtin_trap();
    }
    cons_clear_thread_socket();
    return 0;
}
