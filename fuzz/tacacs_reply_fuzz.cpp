// A TACACS+ packet as the client reads it from a server: the 12-byte
// header, then the REPLY body de-obfuscated and parsed.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "netservices/tacacs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tac_header h;
    if (size < TAC_HEADER_LEN || !tac_header_parse(std::span<const uint8_t>(data, TAC_HEADER_LEN), &h)) return 0;
    std::vector<uint8_t> body(data + TAC_HEADER_LEN, data + size);
    tac_reply r;
    if (tac_reply_parse(body, &r) && (std::strlen(r.server_msg) >= TAC_MSG_MAX || std::strlen(r.data) >= TAC_MSG_MAX))
        std::abort();
    tac_crypt(h, body, "key");
    if (tac_reply_parse(body, &r) && std::strlen(r.server_msg) >= TAC_MSG_MAX) std::abort();
    return 0;
}
