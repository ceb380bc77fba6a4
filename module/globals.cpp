// The module's three globals, written once by mcn_main.
#include "module/anchor.h"
#include "module/exports.h"

extern "C" {
GCB* v_global_gcb_anchor = nullptr;
void* v_global_pidb_anchor = nullptr;
void* Exported_RZHandle = nullptr;

extern GCB* qvo_gcb_anchor __attribute__((alias("v_global_gcb_anchor")));
}
