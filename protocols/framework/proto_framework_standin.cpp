// Stand-ins until this engine lands (weak, so the real code replaces them).
#include "protocols/framework/proto_framework.h"

__attribute__((weak)) void FE_ProtoSupInit() { }
__attribute__((weak)) void FE_ProtoSupForwardAllPorts() { }
