// A datagram as the TFTP client receives it from a server.
#include <cstdint>
#include <cstdlib>

#include "netservices/tftp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tftp_packet p;
    if (!tftp_packet_parse(std::span<const uint8_t>(data, size), &p)) return 0;
    // DATA's payload lies inside the datagram and within one block.
    if (p.opcode == TFTP_DATA &&
        (p.data.size() > size_t(TFTP_BLOCK) || p.data.data() < data || p.data.data() + p.data.size() > data + size))
        std::abort();
    if ((p.opcode == TFTP_DATA || p.opcode == TFTP_ACK) && size < 4) std::abort();
    return 0;
}
