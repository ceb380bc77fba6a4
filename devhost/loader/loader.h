// Loads a function module the way the QVO host does: open the shared object,
// check that its ELF entry address is mcn_main, call mcn_main with the host's
// GCB and PIDB anchor, check the image block's eye-catcher, walk the entry
// list to the descriptor named "qvowupif", call its registration routine and
// keep the function table it returns. Every address the module hands over is
// checked to lie in its loaded segments before it is read or called. Every
// failure throws a LoadError whose kind and message say which step failed.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "devhost/loader/elf_file.h"
#include "devhost/loader/probe.h"
#include "devhost/runtime/host.h"
#include "host/image.h"
#include "host/records.h"

namespace devhost {

class LoadError : public std::runtime_error {
 public:
  enum class Kind {
    kNoFile,              // nothing at the path, not readable, or not a regular file
    kNotSharedObject,     // not an x86-64 ELF shared object
    kOpenFailed,          // the dynamic loader refused it
    kNoEntryPoint,        // no entry address, no mcn_main, or the entry is not mcn_main
    kBadEyeCatcher,       // mcn_main returned no block or one without the eye-catcher
    kNoDescriptor,        // the entry list holds no usable "qvowupif" descriptor
    kRegistrationFailed,  // the registration routine returned no (complete) table
    kOutsideModule,       // an address the module handed over lies outside it
    kServesAnotherHost,   // the file is loaded, and in use, for another Host
    kCrashed,             // loading it on trial ended that process (a signal, an exit)
    kTimedOut,            // loading it on trial took longer than the trial's time limit
    kNoTrial,             // the trial load could not run: no verdict on the module
    kLast = kNoTrial,
  };
  // what() is "path: reason".
  LoadError(Kind kind, const std::string& path, const std::string& reason)
      : std::runtime_error(path + ": " + reason), kind_(kind), path_(path), reason_(reason) {}
  [[nodiscard]] Kind kind() const { return kind_; }
  [[nodiscard]] const std::string& path() const { return path_; }
  [[nodiscard]] const std::string& reason() const { return reason_; }

 private:
  Kind kind_;
  std::string path_;
  std::string reason_;
};

inline constexpr char kRegistrationName[] = "qvowupif";
// Why a module cannot be loaded where /proc is missing.
inline constexpr char kNeedsProc[] = "loading a module needs /proc, which is not mounted";
// Entry lists longer than this are taken as unterminated.
inline constexpr int kMaxEntries = 1024;

// Where a walk of the entry list stopped, and at which entry.
struct EntryWalk {
  enum class End {
    kNull,          // at the list's closing null
    kStopped,       // the visitor stopped it
    kWordOutside,   // the entry's word lies outside the module
    kEntryOutside,  // the entry's word points at no descriptor in the module
    kTooLong,       // no closing null within kMaxEntries entries
  };
  End end;
  int index;
  const void* entry = nullptr;  // the word read, for kEntryOutside
};

// One module file serves one Host at a time. The dynamic loader loads a file
// once, however often it is opened, and mcn_main keeps the GCB it is handed
// in the module's globals; so every Module of one file is one loaded object
// with one GCB. Modules of the same Host share it. A Module of the file for
// another Host is refused (kServesAnotherHost) until every Module holding it
// has been destroyed; a copy of the file (not a link to it) is another
// object, and serves a Host of its own.
class Module {
 public:
  // Loads the module at `path` into `host`; the host must outlive the module.
  // The path is opened once; the checks and the dynamic loader read that open
  // file, so a path without '/' names a file in the current folder (never one
  // on the library path) and "$ORIGIN" in a path is a folder's name.
  // Loading needs /proc, through which the dynamic loader opens that file.
  //
  // With a `probe`, the module is first loaded on trial in a process of its
  // own (probe.h), and a crash or an early exit there becomes a LoadError
  // (kCrashed), a hang one of kTimedOut, instead of ending or holding the
  // caller. Without one (the default) the module is loaded in
  // this process only, as a library cannot know of a program to run the
  // trial: a module that crashes the dynamic loader, or whose start-up code
  // crashes, ends the caller. qvohost passes itself in its probe mode; tests
  // and tools that load only modules they built pass nothing.
  Module(const std::string& path, Host& host, const ProbeCommand& probe = {});
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  [[nodiscard]] const std::string& path() const { return file_.path(); }
  // The file as opened and checked: its build ID and digest.
  [[nodiscard]] const ElfFile& file() const { return file_; }
  [[nodiscard]] const MCNINFO& image() const { return *image_; }
  [[nodiscard]] const PCNENTRY& descriptor() const { return *descriptor_; }
  [[nodiscard]] const FNCTAB& table() const { return *table_; }
  // The entry address recorded in the ELF header, relative to the load base.
  [[nodiscard]] uint64_t elf_entry() const { return file_.entry(); }
  // The address the module's addresses in its file are relative to.
  [[nodiscard]] uintptr_t load_base() const { return base_; }
  // An exported symbol of the module, or null. The dynamic loader finds it
  // through the module's hash table, which it trusts: the names loading
  // looks up are safe to look up again, others may fault on a damaged table.
  [[nodiscard]] void* symbol(const char* name) const;
  // True when the `size` bytes at `address` lie in one readable loaded
  // segment of the module, so that reading them cannot fault.
  [[nodiscard]] bool contains(const void* address, size_t size) const;
  // True when `address` lies in an executable loaded segment of the module.
  [[nodiscard]] bool contains_code(const void* address) const;
  // The text at `p` up to its NUL, or nullopt for a null pointer. Throws
  // LoadError (kOutsideModule) naming `what` when the text does not lie,
  // NUL included, in the module.
  [[nodiscard]] std::optional<std::string_view> text(const char* p, const std::string& what) const;
  // Visits in order each descriptor of the image block's entry list, once its
  // word and its bytes are known to lie in the module; `visit` returns false
  // to stop. A list with no closing null runs on into other data, so the walk
  // stops at the first entry that is no descriptor in the module.
  [[nodiscard]] EntryWalk walk_entries(
      const std::function<bool(int index, const PCNENTRY& descriptor)>& visit) const;
  // The version record, copied out with rzvercn1 (looked up while loading),
  // its texts checked as text() does. Throws std::runtime_error when the module exports no rzvercn1
  // (loading does not need it), LoadError when it or a text lies outside.
  [[nodiscard]] VERCON version() const;

  // The four functions, through the function table.
  int read_text(FNCCALL* call, RETSTG* ret) const;       // character informat
  int read_number(FNCCALL* call, double* result) const;  // numeric informat
  int format_text(FNCCALL* call, RETSTG* ret) const;     // format, character value
  int format_number(FNCCALL* call, RETSTG* ret) const;   // format, numeric value

 private:
  struct Span {
    uintptr_t begin;
    uintptr_t end;
    uint32_t flags;  // PF_R, PF_W, PF_X
  };

  [[noreturn]] void fail(LoadError::Kind kind, const std::string& why) const;
  void load(Host& host, const ProbeCommand& probe);
  void require_proc() const;
  void unload();
  void open_file();
  void serve(const Host& host);
  void check_entry_point();
  void find_descriptor();
  void register_module(Host& host);
  [[nodiscard]] const Span* span_of(uintptr_t address) const;

  ElfFile file_;
  void* handle_ = nullptr;  // from loaded_objects::open
  uintptr_t base_ = 0;      // the load base of handle_
  bool serving_ = false;    // a claim in served_hosts on handle_
  std::vector<Span> spans_;
  const MCNINFO* image_ = nullptr;
  const PCNENTRY* descriptor_ = nullptr;
  const FNCTAB* table_ = nullptr;
  void* version_routine_ = nullptr;  // rzvercn1, or null
};

}  // namespace devhost
