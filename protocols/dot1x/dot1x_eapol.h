// The EAPOL frame as the authenticator accepts it: a pure parse with every
// length checked, shared by the receive path and its fuzz target.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

// Verdict on an accepted EAPOL frame.
enum : int {
    DOT1X_RX_OK = 0,
    DOT1X_RX_INVALID = 1,     // packet type 4 or above
    DOT1X_RX_LEN_ERROR = 2,   // a body or EAP length that the frame does not bear out
};

struct Dot1XEapolView {
    uint8_t source[6];
    uint8_t version;
    uint8_t type;
    uint16_t bodyLen;
    int verdict;
    // EAP-Packet with verdict OK: the EAP packet, exactly its EAP length
    // (4 <= length <= body <= frame), inside the frame.
    std::span<const uint8_t> eap;
};

// False when the frame is not EAPOL to the PAE group address (the receive
// callback then does not take it).
bool FL_Dot1X_ParseEapol(const uint8_t* frame, size_t avail, Dot1XEapolView* out);
