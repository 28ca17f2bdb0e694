// A received packet as the receive thread hands it to a handler.
#pragma once
#include <cstddef>
#include <cstdint>

#include "switchapi/pkt.h"

namespace pkttest {

// One block over `data` (the caller keeps it alive), from `chip_port` of
// unit 0. The record points into itself: fill it where it stays.
inline void fill_rx_pkt(bcm_pkt_t* pkt, uint8_t* data, size_t len, int chip_port) {
    *pkt = bcm_pkt_t{};
    pkt->inline_blk.data = data;
    pkt->inline_blk.len = int(len);
    pkt->data_blocks = &pkt->inline_blk;
    pkt->block_count = 1;
    pkt->len = uint16_t(len);
    pkt->rx_unit = 0;
    pkt->rx_port = uint8_t(chip_port);
}

}  // namespace pkttest
