// Frames arriving on a front-panel port of the switch chip, and frames the
// CPU hands to its management port.
#include <cstdint>
#include <memory>

#include "sim/switchchip/switch_chip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static auto* chip = new sim::SwitchChip([](bool) {});
    if (size == 0) return 0;
    unsigned port = data[0] % 27;
    if (port == 24) {
        chip->mgmt_receive(data + 1, size - 1, (data[0] & 0x80) != 0);
    } else {
        chip->receive_frame(port, data + 1, size - 1);
    }
    return 0;
}
