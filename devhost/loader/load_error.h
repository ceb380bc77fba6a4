// Why a module could not be loaded: the kind of failure, for callers that
// act on it, and the reason, for the message. Every step of a load throws
// it: the file's checks, the trial load and the load itself.
#pragma once

#include <stdexcept>
#include <string>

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

}  // namespace devhost
