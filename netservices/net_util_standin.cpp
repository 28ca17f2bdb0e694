// Stand-ins of UPnP until it lands; this file goes in the commit that brings
// it, so a stand-in and the real code can never both link. The "upnp" item
// is held as it is, so saved settings survive.
#include <cstdio>
#include <cstring>

#include "core/settings_items.h"
#include "netservices/net_util.h"

namespace {
uint8_t upnp_held[18];
}  // namespace

int FE_UPNP_Serializer(int op, const serialize_access* access) {
    return serialize_held_bytes(op, access, upnp_held, sizeof upnp_held, 1);
}

void FE_UPNP_Init() {}
void FE_UPNP_PreIpChange(const char*) {}
