// Loads a function module the way the QVO host does: open the shared object,
// check that its ELF entry address is mcn_main, call mcn_main with the host's
// GCB and PIDB anchor, check the image block's eye-catcher, walk the entry
// list to the descriptor named "qvowupif", call its registration routine and
// keep the function table it returns. Every failure throws a LoadError whose
// kind and message say which step failed.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "devhost/host.h"
#include "host/image.h"
#include "host/records.h"

namespace devhost {

class LoadError : public std::runtime_error {
 public:
  enum class Kind {
    kNoFile,              // nothing at the path, or not readable
    kNotSharedObject,     // not an x86-64 ELF shared object
    kOpenFailed,          // the dynamic loader refused it
    kNoEntryPoint,        // no entry address, no mcn_main, or the entry is not mcn_main
    kBadEyeCatcher,       // mcn_main returned no block or one without the eye-catcher
    kNoDescriptor,        // the entry list holds no usable "qvowupif" descriptor
    kRegistrationFailed,  // the registration routine returned no (complete) table
  };
  LoadError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  [[nodiscard]] Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

inline constexpr char kRegistrationName[] = "qvowupif";
// Entry lists longer than this are taken as unterminated.
inline constexpr int kMaxEntries = 1024;

class Module {
 public:
  // Loads the module at `path` into `host`; the host must outlive the module.
  // A path without '/' names a file in the current folder, never one found
  // on the library path, so the file checked is the file loaded.
  Module(const std::string& path, Host& host);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  [[nodiscard]] const std::string& path() const { return path_; }
  [[nodiscard]] const MCNINFO& image() const { return *image_; }
  [[nodiscard]] const PCNENTRY& descriptor() const { return *descriptor_; }
  [[nodiscard]] const FNCTAB& table() const { return *table_; }
  // The entry address recorded in the ELF header, relative to the load base.
  [[nodiscard]] uint64_t elf_entry() const { return elf_entry_; }
  // An exported symbol of the module, or null.
  [[nodiscard]] void* symbol(const char* name) const;
  // True when the `size` bytes at `address` lie in the module's loaded
  // segments, so that reading them cannot fault.
  [[nodiscard]] bool contains(const void* address, size_t size) const;
  // The version record, copied out with rzvercn1.
  [[nodiscard]] VERCON version() const;

  // The four functions, through the function table.
  int read_text(FNCCALL* call, RETSTG* ret) const;       // character informat
  int read_number(FNCCALL* call, double* result) const;  // numeric informat
  int format_text(FNCCALL* call, RETSTG* ret) const;     // format, character value
  int format_number(FNCCALL* call, RETSTG* ret) const;   // format, numeric value

 private:
  struct Closer {
    void operator()(void* handle) const;
  };

  std::string path_;
  std::unique_ptr<void, Closer> handle_;
  uint64_t elf_entry_ = 0;
  const MCNINFO* image_ = nullptr;
  const PCNENTRY* descriptor_ = nullptr;
  const FNCTAB* table_ = nullptr;
};

}  // namespace devhost
