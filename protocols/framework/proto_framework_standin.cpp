// Stand-ins until this engine lands (weak, so the real code replaces them).
#include "protocols/framework/proto_framework.h"

void FE_ProtoSupInit() { }
void FE_ProtoSupForwardAllPorts() { }
