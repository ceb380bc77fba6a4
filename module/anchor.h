// The module's view of the host: every host access starts from the GCB whose
// address mcn_main stored. qvo_gcb_anchor is a hidden alias of the exported
// v_global_gcb_anchor, so module code and the stubs reach it PC-relative,
// never through the GOT and never interposed by a like-named host symbol.
#pragma once

#include "host/records.h"

extern "C" GCB* qvo_gcb_anchor __attribute__((visibility("hidden")));

inline GCB* host_gcb() { return qvo_gcb_anchor; }
