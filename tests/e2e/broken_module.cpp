// Tiny modules that a loader must refuse, one fault each, chosen by a
// compile definition: BROKEN_EYECATCHER, BROKEN_NO_DESCRIPTOR,
// BROKEN_NULL_REGISTRATION; linked without an entry point for the
// no-entry-point case (see CMakeLists.txt).
#include "host/image.h"
#include "host/records.h"

extern "C" {

extern const PCNENTRY pcn_QVOWUPIF;
extern const void* const mcn_pcns[2];
extern const MCNINFO vi_mcn;

#if defined(BROKEN_NULL_REGISTRATION)
void* qvowupif() { return nullptr; }
#else
void* qvowupif() {
  static FNCTAB table{};
  static int dummy = 0;
  table.fncinpc = table.fncinpn = table.fncput_c = table.fncput_n = &dummy;
  return &table;
}
#endif

#if defined(BROKEN_NO_DESCRIPTOR)
constexpr char kName[16] = "qvowupix";
#else
constexpr char kName[16] = "qvowupif";
#endif

#if defined(BROKEN_EYECATCHER)
constexpr char kEye[24] = "QVO_Image_Informatio?=";
#else
constexpr char kEye[24] = "QVO_Image_Information=";
#endif

constexpr PCNENTRY pcn_QVOWUPIF = [] {
  PCNENTRY e{};
  for (int i = 0; i < 16; ++i) e.name[i] = kName[i];
  e.routine = qvowupif;
  return e;
}();

constexpr const void* mcn_pcns[2] = {&pcn_QVOWUPIF, nullptr};

constexpr MCNINFO vi_mcn = [] {
  MCNINFO m{};
  for (int i = 0; i < 24; ++i) m.eyecatcher[i] = kEye[i];
  m.pcns = mcn_pcns;
  return m;
}();

void* mcn_main(GCB* /*gcb*/, void* /*pidb*/) { return const_cast<MCNINFO*>(&vi_mcn); }

}  // extern "C"
