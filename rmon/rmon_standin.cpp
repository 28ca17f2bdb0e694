// Stand-ins of the RMON probe until it lands; this file goes in the commit
// that brings the probe, so the two can never both link. Without the
// probe's tables the "rmon" item holds nothing.
#include "rmon/rmon.h"

void rmon_init() {}
int rmon_serializer(int op, const serialize_access*) {
    return op == SERIALIZE_OP_VERSION ? SERIALIZE_VERSION(1) : 0;
}
