// A test board whose flash is a chosen part (or nothing), for the flash
// driver and its users.
#pragma once
#include <memory>
#include <string>

#include "sim/flash.h"
#include "tests/support/test_board.h"

namespace flashtest {

// The board's own flash (the default part, backed by its flash file).
inline sim::FlashChip& board_flash(testsupport::TestBoard& tb) {
    return *static_cast<sim::FlashChip*>(tb.board().bus().find(sim::FlashChip::kPhysBase));
}

// Replaces the flash fitted so far by a memory-only part of the given model at
// the given physical base; a null model leaves no flash at all.
inline sim::FlashChip* fit_part(testsupport::TestBoard& tb, const sim::FlashModel* model,
                                uint32_t phys = sim::FlashChip::kPhysBase) {
    for (uint32_t base : {sim::FlashChip::kPhysBase, 0x1B000000u})
        if (auto* d = tb.board().bus().find(base)) tb.board().bus().unmap(d);
    if (!model) return nullptr;
    auto& chip = tb.board().own<sim::FlashChip>(*model, std::string());
    tb.board().bus().map(phys, chip.size(), &chip);
    return &chip;
}

}  // namespace flashtest
