/*
 * Loads a function module into this process in a fixed order and checks each address it hands back
 * before using it. The constructor runs load(), and on any throw unload() gives back whatever was
 * already taken, so a partly loaded Module keeps neither its handle nor its host claim. load() may
 * run the trial first, then opens the checked file through its /proc descriptor, claims the loaded
 * object for the host, checks the entry point, calls mcn_main, checks the image block, finds the
 * registration descriptor and keeps the function table. spans_, built from the file's PT_LOAD
 * segments shifted by the load base, backs every check made by contains, contains_code and text.
 */
#include "devhost/loader/loader.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <utility>

#include "devhost/loader/loaded_objects.h"
#include "devhost/loader/run_path.h"
#include "devhost/loader/served_hosts.h"
#include "devhost/runtime/host.h"

namespace devhost {
namespace {

using Kind = LoadError::Kind;

std::string hex(uint64_t v) {
  std::ostringstream out;
  out << "0x" << std::hex << v;
  return out.str();
}

std::string hex(const void* p) { return hex(reinterpret_cast<uintptr_t>(p)); }

// Returns 0 when dlinfo gives no link map; the spans then sit at the segments' own virtual
// addresses.
uintptr_t base_of(void* handle) {
  link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return 0;
  return map->l_addr;
}

}  // namespace

Module::Module(const std::string& path, Host& host, const ProbeCommand& probe) : file_(path) {
  try {
    load(host, probe);
  } catch (...) {
    // unload() undoes only what was done: it returns at once when no handle was opened, and
    // releases the host claim only if serve() got that far.
    unload();
    throw;
  }
}

Module::~Module() { unload(); }

void Module::load(Host& host, const ProbeCommand& probe) {
  require_proc();
  // The trial comes before this process opens the file, so a module that crashes while loading
  // ends the trial process, not this one.
  if (!probe.empty()) probe_load(path(), file_.descriptor_path(), probe);
  open_file();
  serve(host);
  check_entry_point();
  using Main = void* (*)(GCB*, void*);
  auto main = reinterpret_cast<Main>(symbol("mcn_main"));
  // Called only after check_entry_point has shown that mcn_main is the ELF entry and lies in
  // executable code.
  image_ = static_cast<const MCNINFO*>(main(host.gcb(), host.pidb()));
  if (image_ == nullptr) fail(Kind::kBadEyeCatcher, "mcn_main returned no image block");
  if (!contains(image_, sizeof *image_)) {
    fail(Kind::kOutsideModule,
         "mcn_main returned a block outside the module (" + hex(image_) + ")");
  }
  // Compares sizeof kEyeCatcher bytes and then requires the next byte to be NUL, so a longer
  // string with the same prefix is refused.
  if (std::memcmp(image_->eyecatcher, kEyeCatcher, sizeof kEyeCatcher) != 0 ||
      image_->eyecatcher[sizeof kEyeCatcher] != '\0') {
    fail(Kind::kBadEyeCatcher,
         std::string("the block mcn_main returned lacks the eye-catcher ") + kEyeCatcher);
  }
  find_descriptor();
  register_module(host);
  // Looked up now, while a crash still counts as one while loading: the
  // lookup walks the module's hash table, which the dynamic loader trusts.
  version_routine_ = symbol("rzvercn1");
}

// The dynamic loader opens the checked file by its name under /proc.
void Module::require_proc() const {
  if (access(file_.descriptor_path().c_str(), F_OK) != 0) fail(Kind::kOpenFailed, kNeedsProc);
}

// The dynamic loader is handed the open file, not the path: it would expand
// "$ORIGIN", "$LIB" and "$PLATFORM" in a path and search the library path for
// a bare name, and the path may name another file by now.
void Module::open_file() {
  // Another Module of the same file may get the same handle; loaded_objects counts the holders of
  // each handle.
  handle_ = loaded_objects::open(file_.descriptor_path());
  if (handle_ == nullptr) {
    const char* error = dlerror();
    const std::string why = error != nullptr ? error : "?";
    fail(Kind::kOpenFailed, "the dynamic loader refused it: " + why + origin_note(file_, why));
  }
  // Each span runs from base plus p_vaddr over p_memsz bytes: base 0x7f0000000000, p_vaddr 0x1000
  // and p_memsz 0x500 give [0x7f0000001000, 0x7f0000001500).
  base_ = base_of(handle_);
  for (const Elf64_Phdr& s : file_.segments()) {
    if (s.p_type == PT_LOAD)
      spans_.push_back({base_ + s.p_vaddr, base_ + s.p_vaddr + s.p_memsz, s.p_flags});
  }
}

// Before mcn_main can point the module's globals at `host`.
void Module::serve(const Host& host) {
  // serving_ is set only when the claim succeeds, so unload() releases only a claim this Module
  // holds.
  if (!served_hosts::claim(handle_, &host)) {
    fail(Kind::kServesAnotherHost,
         "it is loaded for another host, and one module file serves one host at a time "
         "(a copy of the file can serve this one)");
  }
  serving_ = true;
}

void Module::check_entry_point() {
  const uint64_t entry = file_.entry();
  if (entry == 0) fail(Kind::kNoEntryPoint, "it has no entry point (ELF entry address 0)");
  void* main = symbol("mcn_main");
  if (main == nullptr) fail(Kind::kNoEntryPoint, "it exports no mcn_main");
  // The ELF entry is relative to the load base: with base 0x7f0000000000 and entry 0x1120, dlsym
  // must return 0x7f0000001120 for mcn_main.
  if (base_ + entry != reinterpret_cast<uintptr_t>(main)) {
    fail(Kind::kNoEntryPoint, "the ELF entry point (" + hex(entry) + ") is not mcn_main");
  }
  if (!contains_code(main)) fail(Kind::kOutsideModule, "mcn_main lies outside the module's code");
}

void Module::find_descriptor() {
  if (image_->pcns == nullptr) fail(Kind::kNoDescriptor, "the image block has no entry list");
  // The visitor returns false at the first match, so the walk stops at the first descriptor with
  // that name; strncmp is bounded by the field's size, as the name need not end in NUL.
  const EntryWalk walk = walk_entries([this](int, const PCNENTRY& d) {
    if (std::strncmp(d.name, kRegistrationName, sizeof d.name) != 0) return true;
    descriptor_ = &d;
    return false;
  });
  // walk.index is where the walk ended; a kNull or kTooLong end with no match falls through to the
  // null-descriptor check below.
  const std::string entry = "entry " + std::to_string(walk.index) + " of the entry list";
  if (walk.end == EntryWalk::End::kWordOutside)
    fail(Kind::kOutsideModule, entry + " lies outside the module");
  if (walk.end == EntryWalk::End::kEntryOutside) {
    fail(Kind::kOutsideModule, entry + " (" + hex(walk.entry) + ") points outside the module");
  }
  if (descriptor_ == nullptr) {
    fail(Kind::kNoDescriptor,
         std::string("the entry list has no descriptor named ") + kRegistrationName);
  }
  const auto* const routine = reinterpret_cast<const void*>(descriptor_->routine);
  if (routine == nullptr) {
    fail(Kind::kNoDescriptor,
         std::string("the descriptor ") + kRegistrationName + " names no routine");
  }
  if (!contains_code(routine)) {
    fail(Kind::kOutsideModule,
         "the registration routine (" + hex(routine) + ") lies outside the module's code");
  }
}

// The table comes from the host's module pool or from the module itself; its
// four routines must be the module's code.
void Module::register_module(Host& host) {
  // The routine is called only after find_descriptor has shown it lies in the module's code.
  table_ = static_cast<const FNCTAB*>(descriptor_->routine());
  if (table_ == nullptr)
    fail(Kind::kRegistrationFailed, "the registration routine returned no function table");
  // A block_size below the table's size counts as not pooled, and the table must then lie in a
  // readable span of the module.
  const bool pooled = host.modpool().block_size(table_) >= static_cast<int64_t>(sizeof *table_);
  if (!pooled && !contains(table_, sizeof *table_)) {
    fail(Kind::kOutsideModule, "the function table (" + hex(table_) +
                                   ") lies neither in the module nor in a block of its pool");
  }
  // All four slots must be non-null and executable, so the call wrappers below can call them
  // without further checks.
  const void* slots[] = {table_->fncinpc, table_->fncinpn, table_->fncput_c, table_->fncput_n};
  for (const void* slot : slots) {
    if (slot == nullptr) {
      fail(Kind::kRegistrationFailed,
           "the function table from the registration routine has an empty slot");
    }
    if (!contains_code(slot)) {
      fail(Kind::kOutsideModule,
           "the function table holds an address outside the module's code (" + hex(slot) + ")");
    }
  }
}

// The descriptor goes with the handle: it stays open while the dynamic
// loader keeps the module mapped (a module may refuse unloading, and other
// Modules of the same file share the one object).
void Module::unload() {
  if (handle_ == nullptr) return;
  // std::exchange clears serving_ and handle_ as they are used, so a second unload() does nothing.
  if (std::exchange(serving_, false)) served_hosts::release(handle_);
  loaded_objects::close(std::exchange(handle_, nullptr), file_.release_descriptor());
}

void Module::fail(Kind kind, const std::string& why) const { throw LoadError(kind, path(), why); }

void* Module::symbol(const char* name) const { return dlsym(handle_, name); }

const Module::Span* Module::span_of(uintptr_t address) const {
  for (const Span& s : spans_) {
    if (address >= s.begin && address < s.end) return &s;
  }
  return nullptr;
}

bool Module::contains(const void* address, size_t size) const {
  const auto first = reinterpret_cast<uintptr_t>(address);
  const Span* s = span_of(first);
  // Comparing size against the bytes left in the span avoids overflowing first + size: with end
  // 0x2000 and first 0x1ff8, size 8 passes and 9 fails. Bytes spanning two adjacent segments are
  // refused, as only one span is checked.
  return s != nullptr && (s->flags & PF_R) != 0 && size <= s->end - first;
}

bool Module::contains_code(const void* address) const {
  const Span* s = span_of(reinterpret_cast<uintptr_t>(address));
  return s != nullptr && (s->flags & PF_X) != 0;
}

std::optional<std::string_view> Module::text(const char* p, const std::string& what) const {
  if (p == nullptr) return std::nullopt;
  const auto first = reinterpret_cast<uintptr_t>(p);
  const Span* s = span_of(first);
  // memchr looks only up to the end of the span, so the NUL must lie in the same readable segment
  // as the text's first byte.
  const void* nul =
      s != nullptr && (s->flags & PF_R) != 0 ? std::memchr(p, '\0', s->end - first) : nullptr;
  if (nul == nullptr)
    fail(Kind::kOutsideModule, "the " + what + " text (" + hex(p) + ") lies outside the module");
  return std::string_view(p, static_cast<size_t>(static_cast<const char*>(nul) - p));
}

// Each word of the list, and the descriptor it points at, must lie in the
// module before it is read.
EntryWalk Module::walk_entries(
    const std::function<bool(int index, const PCNENTRY& descriptor)>& visit) const {
  const void* const* list = image_->pcns;
  for (int i = 0; i < kMaxEntries; ++i) {
    // Each word is checked before it is read, as an unterminated list runs on past the module's
    // data.
    if (!contains(&list[i], sizeof list[i])) return {EntryWalk::End::kWordOutside, i};
    const auto* d = static_cast<const PCNENTRY*>(list[i]);
    if (d == nullptr) return {EntryWalk::End::kNull, i};
    if (!contains(d, sizeof *d)) return {EntryWalk::End::kEntryOutside, i, d};
    if (!visit(i, *d)) return {EntryWalk::End::kStopped, i};
  }
  return {EntryWalk::End::kTooLong, kMaxEntries};
}

VERCON Module::version() const {
  using Version = void (*)(void*);
  auto copy = reinterpret_cast<Version>(version_routine_);
  if (copy == nullptr) throw std::runtime_error(path() + " exports no rzvercn1");
  if (!contains_code(reinterpret_cast<const void*>(copy))) {
    fail(Kind::kOutsideModule, "rzvercn1 lies outside the module's code");
  }
  // Zeroed first, so a field the routine leaves unset stays null, which text() accepts as no text.
  VERCON out{};
  copy(&out);
  const std::pair<const char*, const char*> texts[] = {
      {out.release_id, "release id"}, {out.location, "location"},       {out.empty16, "word 16"},
      {out.code4, "code 4"},          {out.token1, "token 1"},          {out.code3, "code 3"},
      {out.token2, "token 2"},        {out.empty64, "word 64"},         {out.version, "version"},
      {out.colons, "colons"},         {out.empty88, "word 88"},         {out.hotfix, "hotfix"},
      {out.token3, "token 3"},        {out.description, "description"}, {out.code5, "code 5"},
      {out.build_text, "build text"},
  };
  // The views are discarded; the loop only checks each text, throwing at the first one outside the
  // module.
  for (const auto& [p, what] : texts) (void)text(p, std::string("version record's ") + what);
  return out;
}

int Module::read_text(FNCCALL* call, RETSTG* ret) const {
  // Calls through a slot register_module checked at load time; the module's return code is passed
  // back unchanged.
  return reinterpret_cast<int (*)(FNCCALL*, RETSTG*)>(table_->fncinpc)(call, ret);
}

int Module::read_number(FNCCALL* call, double* result) const {
  return reinterpret_cast<int (*)(FNCCALL*, double*)>(table_->fncinpn)(call, result);
}

int Module::format_text(FNCCALL* call, RETSTG* ret) const {
  return reinterpret_cast<int (*)(FNCCALL*, RETSTG*)>(table_->fncput_c)(call, ret);
}

int Module::format_number(FNCCALL* call, RETSTG* ret) const {
  return reinterpret_cast<int (*)(FNCCALL*, RETSTG*)>(table_->fncput_n)(call, ret);
}

}  // namespace devhost
