// Spanning-tree BPDUs: the LLC frame around them and the TCN,
// Configuration, RST and MST layouts, written and read field by field.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/cursor.h"

constexpr uint8_t BPDU_GROUP_MAC[6] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x00};
constexpr int BPDU_MSTI_MAX = 15;

enum bpdu_kind : int { BPDU_DISCARD = 0, BPDU_CONFIG = 1, BPDU_TCN = 2, BPDU_RST = 3, BPDU_MST = 4 };
enum : uint8_t { BPDU_TYPE_CONFIG = 0x00, BPDU_TYPE_RST = 0x02, BPDU_TYPE_TCN = 0x80 };
enum : int { BPDU_LEN_TCN = 4, BPDU_LEN_CONFIG = 35, BPDU_LEN_RST = 36, BPDU_LEN_MST = 102, BPDU_LEN_MSTI = 16 };
// Flag bits (CIST and MSTI flags).
enum : uint8_t {
    BPDU_F_TC = 0x01,
    BPDU_F_PROPOSAL = 0x02,
    BPDU_F_ROLE_MASK = 0x0C,
    BPDU_F_LEARNING = 0x10,
    BPDU_F_FORWARDING = 0x20,
    BPDU_F_AGREEMENT = 0x40,
    BPDU_F_TCA = 0x80,  // Config: TC acknowledgement; MSTI message: master
};

struct bpdu_msti {
    uint8_t flags;
    uint8_t regional_root[8];
    uint32_t internal_root_path_cost;
    uint8_t bridge_priority;  // upper 4 bits
    uint8_t port_priority;    // upper 4 bits
    uint8_t remaining_hops;
};

struct bpdu_fields {
    bpdu_kind kind;
    uint8_t version;
    uint8_t type;
    uint8_t flags;
    uint8_t root_id[8];
    uint32_t root_path_cost;
    uint8_t bridge_id[8];  // CIST regional root in an MSTP engine's RST/MST
    uint16_t port_id;
    uint16_t message_age;  // 1/256 s
    uint16_t max_age;
    uint16_t hello_time;
    uint16_t forward_delay;
    // MST only.
    uint8_t format_selector;
    char config_name[33];
    uint16_t revision;
    uint8_t digest[16];
    uint32_t internal_root_path_cost;
    uint8_t cist_bridge_id[8];
    uint8_t remaining_hops;
    int msti_count;
    bpdu_msti msti[BPDU_MSTI_MAX];
};

// Bytes of a BPDU of this kind (MST: with its MSTI messages).
int bpdu_length(const bpdu_fields& f);
// Writes the BPDU at the writer's position; false when it does not fit.
bool bpdu_encode(const bpdu_fields& f, frame_writer& w);
// Reads a BPDU of `bpdu.size()` bytes, sorting it by its version, type and
// length; BPDU_DISCARD when it is none of the four.
bpdu_kind bpdu_decode(std::span<const uint8_t> bpdu, bpdu_fields* out);

// The BPDU inside a received frame to the bridge group address, tagged or
// not: its length is the smaller of the 802.3 length field - 3 and the
// bytes after the LLC header. False (dropped) for another destination, a
// length field below 7, or a frame that ends before its LLC header.
bool bpdu_frame_extract(std::span<const uint8_t> frame, std::span<const uint8_t>* bpdu);

// Sends a BPDU untagged out of one user port from the bridge address,
// through the platform-dependent frame path. 0, or 408 when no frame can
// be allocated.
constexpr int BPDU_E_NO_FRAME = 408;
int bpdu_send(int uport, const bpdu_fields& f);
