// Receive buffers of the CPU MAC on the switch's management port: the MAC's
// receive header and the frame with its management tag, as the DMA engine
// hands them to the CPU-MAC path's receive completion.
#include <cstdint>
#include <cstring>

#include "chip/dma.h"
#include "chip/et_soc.h"

namespace {
constexpr uint32_t kBufBytes = 1792;
constexpr uint32_t kMaxLen = kBufBytes - ET_SOC_RXHDR_BYTES;  // the engine drops longer ones
void done(int, dv_t*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static uint8_t buf[kBufBytes];
    static etc_info etc;
    static et_soc_info et;
    et.etc = &etc;
    et.rx_enabled = size > 0 && (data[0] & 1);
    std::memset(buf, 0, sizeof buf);
    std::memcpy(buf, data, size < sizeof buf ? size : sizeof buf);
    uint32_t len = buf[0] | (uint32_t(buf[1]) << 8);
    if (len > kMaxLen) return 0;
    et_soc = &et;
    dv_t* dv = soc_dma_dv_alloc(-1, DV_RX, 1);
    soc_dma_desc_add(dv, buf, kBufBytes);
    dv->dv_dcb[0].len = static_cast<uint16_t>(ET_SOC_RXHDR_BYTES + len);
    dv->dv_on_done = done;
    et_soc_rx_complete(&et, dv);
    soc_dma_dv_free(-1, dv);
    et_soc = nullptr;
    return 0;
}
