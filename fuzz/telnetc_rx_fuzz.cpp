// The outgoing telnet's receive parser: the input cut into blocks of the
// receive buffer's size at most; the data shown never exceeds a block,
// replies are whole three-byte commands.
#include <cstdint>
#include <cstring>

#include "cli/telnetc.h"

namespace {
void check_reply(telnetc_state*, const uint8_t* b, size_t n) {
    if (n == 0 || n % 3 != 0 || n > TELNETC_BUF) __builtin_trap();
    for (size_t i = 0; i < n; i += 3)
        if (b[i] != 0xFF || b[i + 1] < 0xFB) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    telnetc_state st;
    st.send_fn = check_reply;
    size_t at = 0;
    // The first byte picks the block size, so splits are fuzzed too.
    const size_t block = size ? 1 + data[0] % TELNETC_BUF : 1;
    while (at < size) {
        const size_t n = size - at < block ? size - at : block;
        std::memcpy(st.rx, data + at, n);
        const int shown = telnetc_rx_process(&st, int(n));
        if (shown < 0 || size_t(shown) > n || st.parse > 5) __builtin_trap();
        at += n;
    }
    return 0;
}
