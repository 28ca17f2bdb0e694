// MSTPLOCK, the engine's recursive protocol lock.
#pragma once
#include "protocols/framework/pdep_lock.h"

extern FE_PdepLock VG_MstpLock;

// Holds MSTPLOCK for a scope, naming the module in the checked take's
// invalid-lock message.
#define MSTP_LOCK_GUARD(module) pdep_lock_guard mstp_guard_((VG_MstpLock), __LINE__, (module))
