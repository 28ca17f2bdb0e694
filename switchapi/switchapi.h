// The unit-numbered switch API calls of the start-up and restart.
#pragma once

#include "switchapi/dispatch.h"
#include "switchapi/l2.h"
#include "switchapi/mcast.h"
#include "switchapi/port.h"
