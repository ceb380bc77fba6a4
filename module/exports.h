// The module's exported routines and data, as a host or a test sees them.
#pragma once

#include <cstdint>

#include "host/records.h"

extern "C" {
// Function routines entered in FNCTAB.
int fncinpc(FNCCALL* call, RETSTG* ret);
int fncinpn(FNCCALL* call, double* result);
int fncput(FNCCALL* call, RETSTG* ret);

// Format-specification parser: 0, or the number (1..3) of the bad argument.
int fnzgarg(FNCCALL* call, char* name, int kind, int numeric, int* width, int* decimals,
            void** handle, char* align);

int64_t rzfncSetRetstg(RETSTG* ret, int64_t wanted);

// Blank-padded text primitives.
int vzatl(int ch, const void* p, int64_t n);
void vzmp(const void* src, int srclen, void* dst, int dstlen);
int wzstpos(const char* text, int len, int ch);
int wzstrip(const char* text, int len);
void wzstjls(char* text, int len, int mode, int* trimmed, int* start);
int wztxxlt(int index, const char* src, char* dst, int len);
// Exported as the C symbol "min"; declared under its own name so that C++
// callers never pick std::min by accident.
int qvo_min(int a, int b) __asm__("min");

// Module image, entry and registration.
void* mcn_main(GCB* gcb, void* pidb);
void himodcn();
void* qvowupif();
void rzvercn1(void* area);

extern GCB* v_global_gcb_anchor;
extern void* v_global_pidb_anchor;
extern void* Exported_RZHandle;
}
