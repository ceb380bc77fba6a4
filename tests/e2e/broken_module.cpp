// Tiny modules with one fault each, chosen by a compile definition. A loader
// must refuse BROKEN_EYECATCHER, BROKEN_NO_DESCRIPTOR, BROKEN_NULL_REGISTRATION
// and the module linked without an entry point (see CMakeLists.txt), and the
// modules that hand over an address outside themselves: an entry-list word
// before the descriptor (BROKEN_WILD_ENTRY), the registration routine
// (BROKEN_WILD_REGISTRATION), the function table (BROKEN_WILD_TABLE) or one of
// its routines (BROKEN_WILD_SLOT). It loads the others, which trouble a host
// that reads further: BROKEN_NO_VERSION exports no rzvercn1, that of
// BROKEN_DATA_VERSION is data, not code; a text of the version record
// (BROKEN_WILD_VERSION_TEXT) or the copyright (BROKEN_WILD_COPYRIGHT) points
// outside the module; the entry list of BROKEN_UNENDED_LIST has no closing
// null but a word that is no address in the module, that of BROKEN_LONG_LIST
// runs on for more entries than a host takes. BROKEN_WRONG_ANSWERS loads and
// answers every call, wrongly; BROKEN_LONG_RESULT answers as it does but
// reports the value's whole length, however little of it the result area
// holds. The constructor of BROKEN_CRASHING_CONSTRUCTOR dies with SIGSEGV
// while the dynamic loader runs it; BROKEN_NEEDS_BESIDE needs a library that
// lies beside it (see CMakeLists.txt). BROKEN_RAW_TEXTS loads and works as BROKEN_WRONG_ANSWERS
// does but refuses numbers to format; its texts and the name of that routine hold control bytes and
// bytes above 0x7F, and its descriptor's head eight unlike bytes. BROKEN_RAISED_MAXLEN answers as
// BROKEN_WRONG_ANSWERS does after raising the result area's maxlen by 22 bytes and growing the
// buffer to it. The start-up code of BROKEN_START_UP does what $QVO_TEST_START_UP says (see
// start_up below); it loads as the others do.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/image.h"
#include "host/records.h"

extern "C" {

extern const PCNENTRY pcn_QVOWUPIF;
extern const MCNINFO vi_mcn;

// An address no module is loaded at (not even a canonical x86-64 address).
constexpr uintptr_t kWild = 0x4141414141414141;

#if defined(BROKEN_CRASHING_CONSTRUCTOR)
__attribute__((constructor)) static void crash_at_start() { (void)raise(SIGSEGV); }
#endif

#if defined(BROKEN_START_UP)
// Appends a process id to $QVO_TEST_PID_FILE, for the test to find it.
static void note_pid(pid_t pid) {
  const char* file = std::getenv("QVO_TEST_PID_FILE");
  const int fd = file != nullptr ? open(file, O_WRONLY | O_APPEND | O_CREAT, 0600) : -1;
  if (fd < 0) return;
  (void)dprintf(fd, "%d\n", static_cast<int>(pid));
  close(fd);
}

// "exit" calls exit(0); "helper" starts a process that lives on for 30 s,
// holding what the loading process had open; "hang" never returns; "print"
// prints a line on standard output; "crash" dies with SIGSEGV; "trap" runs
// an illegal instruction. The processes that stay note their ids.
__attribute__((constructor)) static void start_up() {
  const char* what = std::getenv("QVO_TEST_START_UP");
  if (what == nullptr) return;
  const auto is = [what](const char* name) { return std::strcmp(what, name) == 0; };
  if (is("exit")) std::exit(0);
  if (is("helper")) {
    const pid_t helper = fork();
    if (helper == 0) {
      sleep(30);
      _exit(0);
    }
    note_pid(helper);
  }
  if (is("hang")) {
    note_pid(getpid());
    for (;;) pause();
  }
  if (is("print")) (void)std::printf("printed by the module while it loads\n");
  if (is("crash")) (void)raise(SIGSEGV);
  if (is("trap")) __builtin_trap();
}
#endif

#if defined(BROKEN_NEEDS_BESIDE)
// A word the dynamic loader fills from the library beside the module.
int beside_answer();
extern int (*const keep_beside_answer)();
int (*const keep_beside_answer)() = beside_answer;
#endif

// Every slot holds this routine, so that the table's addresses are code in the module.
int refuse_call() { return 1; }

#if defined(BROKEN_NULL_REGISTRATION)
void* qvowupif() { return nullptr; }
#elif defined(BROKEN_WILD_TABLE)
void* qvowupif() { return reinterpret_cast<void*>(kWild); }
#elif defined(BROKEN_WRONG_ANSWERS) || defined(BROKEN_LONG_RESULT) || defined(BROKEN_RAW_TEXTS) || \
    defined(BROKEN_RAISED_MAXLEN)
// Every call succeeds and answers the value itself, as far as the result
// buffer already holds it: right only where a conversion leaves the value
// unchanged. Numbers read as 0 and format as an empty text.
static int echo_value(FNCCALL* call, RETSTG* ret) {
#if defined(BROKEN_RAISED_MAXLEN)
  // Takes more room than the host gave: 22 bytes more maxlen, and a buffer to match.
  ret->maxlen += 22;
  if (ret->pool != nullptr && ret->cap < ret->maxlen) {
    void* grown = ret->pool->realloc(ret->pool, ret->buf, ret->maxlen, 0);
    if (grown == nullptr) return 1;
    ret->buf = static_cast<char*>(grown);
    ret->cap = ret->maxlen;
  }
#endif
  int64_t n = 0;
  if ((call->args[0].flags & 1) == 0) {
    const auto* value = static_cast<const FNCSTR*>(call->args[0].value);
    n = value->len;
    if (n > ret->cap) n = ret->cap;
    if (n > ret->maxlen) n = ret->maxlen;
    if (n > 0) std::memcpy(ret->buf, value->data, static_cast<size_t>(n));
#if defined(BROKEN_LONG_RESULT)
    n = value->len;
#endif
  }
  ret->len = n;
  return 0;
}
static int read_zero(FNCCALL* /*call*/, double* result) {
  *result = 0;
  return 0;
}
#if defined(BROKEN_RAW_TEXTS)
// A routine that refuses every call, exported under a name that holds an
// escape sequence and a byte above 0x7F; the compiler cannot spell the name,
// so the routine and a pointer to it are written in assembly.
#define RAW_NAME "\"fn\x1b[7m\xe9\""
asm(".text\n.globl " RAW_NAME "\n.type " RAW_NAME ", @function\n" RAW_NAME
    ":\n  movl $1, %eax\n  ret\n.size " RAW_NAME ", .-" RAW_NAME
    "\n.section .data.rel.ro\n.p2align 3\nraw_named_routine: .quad " RAW_NAME "\n.text\n");
extern void* const raw_named_routine;
#endif
void* qvowupif() {
  static FNCTAB table{};
  table.fncinpc = reinterpret_cast<void*>(echo_value);
  table.fncinpn = reinterpret_cast<void*>(read_zero);
  table.fncput_c = table.fncput_n = reinterpret_cast<void*>(echo_value);
#if defined(BROKEN_RAW_TEXTS)
  table.fncput_n = raw_named_routine;
#endif
  return &table;
}
#else
void* qvowupif() {
  static FNCTAB table{};
  void* const routine = reinterpret_cast<void*>(&refuse_call);
  table.fncinpc = table.fncinpn = table.fncput_c = table.fncput_n = routine;
#if defined(BROKEN_WILD_SLOT)
  table.fncput_n = reinterpret_cast<void*>(kWild);
#endif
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

const PCNENTRY pcn_QVOWUPIF = [] {
  PCNENTRY e{};
  for (int i = 0; i < 16; ++i) e.name[i] = kName[i];
#if defined(BROKEN_RAW_TEXTS)
  // Every nibble differs, so that a byte dump shows each in its place.
  constexpr unsigned char kHead[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  for (int i = 0; i < 8; ++i) e.head[i] = kHead[i];
#endif
#if defined(BROKEN_WILD_REGISTRATION)
  e.routine = reinterpret_cast<void* (*)()>(kWild);
#else
  e.routine = qvowupif;
#endif
  return e;
}();

#if defined(BROKEN_UNENDED_LIST)
// One struct, so that the junk word follows the list's one entry.
struct UnendedList {
  const void* entries[1];
  uint64_t junk;
};
constexpr UnendedList kList = {{&pcn_QVOWUPIF}, 0x4141414141414141};
constexpr const void* const* kEntries = kList.entries;
#elif defined(BROKEN_LONG_LIST)
struct LongList {
  const void* entries[1100];
};
constexpr LongList kList = [] {
  LongList l{};
  for (const void*& e : l.entries) e = &pcn_QVOWUPIF;
  return l;
}();
constexpr const void* const* kEntries = kList.entries;
#elif defined(BROKEN_WILD_ENTRY)
extern const void* const mcn_pcns[3];
const void* const mcn_pcns[3] = {reinterpret_cast<const void*>(kWild), &pcn_QVOWUPIF, nullptr};
constexpr const void* const* kEntries = mcn_pcns;
#else
extern const void* const mcn_pcns[2];
constexpr const void* mcn_pcns[2] = {&pcn_QVOWUPIF, nullptr};
constexpr const void* const* kEntries = mcn_pcns;
#endif

const MCNINFO vi_mcn = [] {
  MCNINFO m{};
  for (int i = 0; i < 24; ++i) m.eyecatcher[i] = kEye[i];
  m.pcns = kEntries;
#if defined(BROKEN_WILD_COPYRIGHT)
  m.copyright = reinterpret_cast<const char*>(kWild);
#elif defined(BROKEN_RAW_TEXTS)
  m.copyright = "(c)\xA9\x1B[2J";
  for (int i = 0; i < 5; ++i) m.release[i] = "\x1B]0;"[i];
#endif
  return m;
}();

#if defined(BROKEN_DATA_VERSION)
// Bytes where a routine should be.
extern const unsigned char rzvercn1[16];
const unsigned char rzvercn1[16] = {};
#elif !defined(BROKEN_NO_VERSION)
// An empty version record: every text slot null but, in BROKEN_WILD_VERSION_TEXT, one.
void rzvercn1(void* out) {
  std::memset(out, 0, sizeof(VERCON));
#if defined(BROKEN_WILD_VERSION_TEXT)
  static_cast<VERCON*>(out)->hotfix = reinterpret_cast<const char*>(kWild);
#elif defined(BROKEN_RAW_TEXTS)
  static_cast<VERCON*>(out)->release_id = "1.0\x1B[7m\nqvohost: forged\xE9";
#endif
}
#endif

void* mcn_main(GCB* /*gcb*/, void* /*pidb*/) { return const_cast<MCNINFO*>(&vi_mcn); }

}  // extern "C"
