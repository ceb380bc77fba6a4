#include "devhost/qvohost/version.h"

#include <cstdint>

#include "devhost/loader/elf_file.h"
#include "devhost/loader/sha256.h"

namespace qvohost {

std::string version_line() { return "qvohost (qvowupif) " QVOHOST_VERSION "\n"; }

void print_module_version(const devhost::Module& module, std::ostream& out) {
  const std::string id = module.file().gnu_build_id();
  const auto* bytes = reinterpret_cast<const uint8_t*>(id.data());
  out << "module   " << module.path() << "\n"
      << "build id " << (id.empty() ? "(none)" : devhost::to_hex(bytes, id.size())) << "\n";
  const VERCON record = module.version();
  out << "release  " << (record.release_id == nullptr ? "(none)" : record.release_id) << "\n";
}

}  // namespace qvohost
