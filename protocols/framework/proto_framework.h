// The protocol framework as the start-up calls it.
#pragma once

// ---- stand-in start
void FE_ProtoSupInit();
void FE_ProtoSupForwardAllPorts();
