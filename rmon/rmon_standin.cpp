// Stand-ins of the RMON probe until it lands (weak, so the real code
// replaces them). Without the probe's tables the "rmon" item holds nothing.
#include "rmon/rmon.h"

void rmon_init() {}
int rmon_serializer(int op, const serialize_access*) {
    return op == SERIALIZE_OP_VERSION ? SERIALIZE_VERSION(1) : 0;
}
