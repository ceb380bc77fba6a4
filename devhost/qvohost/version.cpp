/*
 * Builds the lines of the version report: the build's version string, then the module's quoted
 * path, its GNU build ID in hex and the release named by its version record, or a single line
 * saying that no module file was found.
 */
#include "devhost/qvohost/version.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>

#include "devhost/loader/elf_file.h"
#include "devhost/loader/sha256.h"
#include "devhost/qvohost/quote.h"

namespace qvohost {

std::string version_line() { return "qvohost (qvowupif) " QVOHOST_VERSION "\n"; }

void print_module_version(const devhost::Module& module, std::ostream& out) {
  const std::string id = module.file().gnu_build_id();
  const auto* bytes = reinterpret_cast<const uint8_t*>(id.data());
  out << "module   " << quoted(module.path(), kWhole) << "\n"
      << "build id " << (id.empty() ? "(none)" : devhost::to_hex(bytes, id.size())) << "\n";
  const VERCON record = module.version();
  // A null release_id prints (none) and is never passed to quoted.
  out << "release  "
      << (record.release_id == nullptr ? "(none)" : quoted(record.release_id, kWhole)) << "\n";
}

bool file_exists(const std::string& path) {
  struct stat st {};
  // errno is read only when stat failed, because the || stops at a successful stat.
  return stat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

std::string missing_module_line(const std::string& path, const std::string& origin) {
  return "module   none: no file " + quoted(path, kWhole) + " (" + origin + ")\n";
}

}  // namespace qvohost
