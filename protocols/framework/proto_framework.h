// The protocol framework as its users call it: the device database and
// start-up, named locks, millisecond timers, the platform-dependent layer,
// the port abstraction layer, the switch helpers and the BPDU format.
#pragma once

#include "protocols/framework/bpdu.h"
#include "protocols/framework/pal.h"
#include "protocols/framework/pdep.h"
#include "protocols/framework/pdep_lock.h"
#include "protocols/framework/proto_sup.h"
#include "protocols/framework/timerapi.h"
#include "protocols/framework/xbcmx.h"
