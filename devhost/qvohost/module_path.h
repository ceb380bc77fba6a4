// Where qvohost finds the module, and where that path came from, so that a
// load error can say which setting to change.
#pragma once

#include <string>

#include "devhost/loader/loader.h"

namespace qvohost {

enum class ModuleOrigin { kOption, kEnvironment, kBesideCommand, kInstalled };

struct ModulePath {
  std::string path;
  ModuleOrigin origin;
};

// `option` (--module) when not empty, else $QVO_MODULE when set and not
// empty, else qvowupif.so beside this command (the build tree), else
// qvowupif.so in the installed module folder relative to this command. When
// neither file exists the installed one is named, so that the error says
// where it was looked for. Without /proc this command's folder is unknown:
// the path is then empty (never a file in the current folder).
ModulePath find_module(const std::string& option);

// Where the path came from: "from the command line", "from $QVO_MODULE",
// "beside the command" or "in the installed module folder".
std::string origin_words(ModuleOrigin origin);

// "cannot load the module 'PATH' (from $QVO_MODULE): REASON", one line, the
// path quoted and the reason escaped as quote.h says; for an empty path, that
// the command's folder is unknown without /proc.
std::string load_error_message(const devhost::LoadError& error, ModuleOrigin origin);

}  // namespace qvohost
