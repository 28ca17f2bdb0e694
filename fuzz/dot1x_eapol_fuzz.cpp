// EAPOL frames as the 802.1X receive callback gets them: the parse with its
// length checks, then the whole receive path of a port in auto mode (the
// statistics, the supplicant's EAP response and user name, the events and
// the state machines they run). The component runs without a switch.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/board_info.h"
#include "platform/clock.h"
#include "protocols/dot1x/dot1x_eapol.h"
#include "protocols/dot1x/dot1x_internal.h"

namespace {

bool start_once() {
    plat_clock_set_scale(0);
    board_info.uport_count = 26;
    if (FE_TimerApiInit() != 0 || FL_Dot1X_Initialize(26) != 0) std::abort();
    uint8_t set[DOT1X_BITMAP_BYTES] = {0x01};
    FE_Dot1X_SetSystemAuthControl(1);
    FE_Dot1X_EnablePorts(set);
    FE_Dot1X_SetPortControl(0, DOT1X_AUTO);
    FL_Dot1X_PortLinkChange(0, 1, 1);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = start_once();
    (void)started;
    // A copy of exactly the input, so reading past it is caught.
    std::vector<uint8_t> frame(data, data + size);
    Dot1XEapolView v;
    if (FL_Dot1X_ParseEapol(frame.data(), frame.size(), &v) && v.verdict == DOT1X_RX_OK && !v.eap.empty()) {
        if (v.eap.data() < frame.data() || v.eap.data() + v.eap.size() > frame.data() + frame.size()) std::abort();
        if (v.eap.size() < 4 || v.eap.size() > v.bodyLen) std::abort();
    }
    FL_Dot1X_RxFrame(0, frame.data(), frame.size());
    char name[DOT1X_USER_NAME] = {};
    if (FE_Dot1X_GetSessionStat(0, SESS_USER_NAME, name) == 0 && name[DOT1X_USER_NAME - 1] != 0) std::abort();
    return 0;
}
