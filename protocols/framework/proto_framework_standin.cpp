// Stand-ins until this engine lands; this file goes in the commit that brings
// the engine, so the two can never both link. Inits do nothing; the
// engine has no items.
#include "protocols/framework/proto_framework.h"

void FE_ProtoSupInit() { }
void FE_ProtoSupForwardAllPorts() { }
