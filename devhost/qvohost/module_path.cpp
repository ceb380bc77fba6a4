/*
 * Picks the module's path from the first source that applies: the option, then a non-empty
 * $QVO_MODULE, then qvowupif.so beside this command, then the installed module folder reached
 * through QVO_MODULE_FROM_BIN. Each path carries its origin, which load_error_message turns into
 * words.
 */
#include "devhost/qvohost/module_path.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "devhost/qvohost/quote.h"

namespace qvohost {
namespace {

constexpr char kModuleFile[] = "qvowupif.so";

// The folder of this command, with its final '/', or empty when unknown.
std::string executable_folder() {
  std::string self(4096, '\0');
  // readlink writes no terminator, so the returned length n sets the string's size.
  const ssize_t n = readlink("/proc/self/exe", self.data(), self.size() - 1);
  if (n <= 0) return "";
  self.resize(static_cast<size_t>(n));
  // Adding one to rfind keeps the final '/', so "/usr/bin/qvohost" gives "/usr/bin/".
  return self.substr(0, self.rfind('/') + 1);
}

const char* describe(ModuleOrigin origin) {
  switch (origin) {
    case ModuleOrigin::kOption:
      return "from the command line";  // --module, or info's operand
    case ModuleOrigin::kEnvironment:
      return "from $QVO_MODULE";
    case ModuleOrigin::kBesideCommand:
      return "beside the command";
    case ModuleOrigin::kInstalled:
      return "in the installed module folder";
  }
  return "?";
}

}  // namespace

ModulePath find_module(const std::string& option) {
  if (!option.empty()) return {option, ModuleOrigin::kOption};
  if (const char* env = std::getenv("QVO_MODULE"); env != nullptr && *env != '\0') {
    return {env, ModuleOrigin::kEnvironment};
  }
  const std::string folder = executable_folder();
  // An empty path marks the unknown folder; load_error_message checks for exactly this.
  if (folder.empty()) return {"", ModuleOrigin::kBesideCommand};
  std::string beside = folder + kModuleFile;
  // With the error_code overload, a failed check reads as absent instead of throwing.
  std::error_code unknown;
  if (std::filesystem::exists(beside, unknown)) {
    return {std::move(beside), ModuleOrigin::kBesideCommand};
  }
  const std::filesystem::path installed =
      std::filesystem::path(folder) / QVO_MODULE_FROM_BIN / kModuleFile;
  // lexically_normal folds "." and ".." from the relative folder without touching the disk.
  return {installed.lexically_normal().string(), ModuleOrigin::kInstalled};
}

std::string origin_words(ModuleOrigin origin) { return describe(origin); }

std::string load_error_message(const devhost::LoadError& error, ModuleOrigin origin) {
  if (error.path().empty()) {
    return "cannot load the module (looked for beside the command, whose folder is unknown "
           "without /proc): " +
           printable(error.reason());
  }
  return "cannot load the module " + quoted(error.path(), kWhole) + " (" + describe(origin) +
         "): " + printable(error.reason());
}

}  // namespace qvohost
