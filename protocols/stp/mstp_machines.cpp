// The MSTP state machines.
#include "protocols/stp/mstp_engine.h"

void FL_MstpPimSM(MstpEvent*) { }
void FL_MstpTcmSM(MstpEvent*) { }
