// qvohost --version: the command's version, then the module's release and
// GNU build ID, which together name what a run used.
#pragma once

#include <ostream>
#include <string>

#include "devhost/loader/loader.h"

namespace qvohost {

// "qvohost (qvowupif) VERSION" and a newline: the version of the build.
std::string version_line();

// The module's path, the release its version record names, and the GNU
// build ID of its file. Throws std::runtime_error when the module exports no
// version record, after the lines that need none.
void print_module_version(const devhost::Module& module, std::ostream& out);

// False only when nothing is at `path` (no such file, or a folder on the way
// is none): other failures are for the loader to name.
bool file_exists(const std::string& path);

// In place of the module's lines when there is no module file: where it was
// looked for ("module   none: no file 'PATH' (beside the command)").
std::string missing_module_line(const std::string& path, const std::string& origin);

}  // namespace qvohost
