/*
 * Prints, for the info command, what a loaded module holds: the file's GNU build ID and SHA-256,
 * the entry point, the image block, the entry list, the descriptor, the function table and the
 * version record. print_info() builds one SymbolNames from the file and load base and passes it to
 * each section. Every address is therefore shown as the exported name found there, or else as a
 * decimal number. Fixed-size text arrays are read only up to their size, and texts the module
 * points at go through Module::text(). The sections print to one stream in a fixed order.
 */
#include "devhost/qvohost/info.h"

#include <cstring>
#include <ctime>
#include <string>

#include "devhost/loader/sha256.h"
#include "devhost/loader/symbol_names.h"
#include "devhost/qvohost/quote.h"

namespace qvohost {
namespace {

// A fixed-size text field up to its first NUL, quoted.
std::string field(const char* p, size_t size) { return quoted({p, strnlen(p, size)}, kWhole); }

// A text the module points at, checked to lie in it (LoadError otherwise), quoted.
std::string text(const devhost::Module& module, const char* p, const char* what) {
  // An empty answer from text() is shown as (null) in place of a quoted text.
  const auto t = module.text(p, what);
  return t ? quoted(*t, kWhole) : "(null)";
}

using devhost::SymbolNames;

// The exported name at an address of the module (a name the module holds,
// so escaped as a message is), or the address.
std::string name_of(const SymbolNames& names, const void* address) {
  // A null pointer is said as such, with no lookup.
  if (address == nullptr) return "(null)";
  const std::string_view name = names.at(address);
  if (!name.empty()) return printable(name);
  // No exported name lies at the address, so its number is printed in decimal; only the ELF entry
  // in print_info() is shown in hex.
  return std::to_string(reinterpret_cast<uintptr_t>(address));
}

std::string utc(int64_t seconds) {
  // gmtime_r fails for a time it cannot break down, and strftime returns 0 when the text does not
  // fit 32 bytes; either way "?" is printed rather than a partial time. For 0 the text is
  // 1970-01-01 00:00:00 UTC.
  const auto t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  char buf[32];
  if (gmtime_r(&t, &tm) == nullptr ||
      std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S UTC", &tm) == 0) {
    return "?";
  }
  return buf;
}

void print_image(const devhost::Module& module, const SymbolNames& names, std::ostream& out) {
  // Text arrays go through field(), so one without a NUL is printed up to its size and no further.
  const MCNINFO& m = module.image();
  out << "image block (vi_mcn)\n"
      << "  eye-catcher    " << field(m.eyecatcher, sizeof m.eyecatcher) << "\n"
      << "  word 24        " << m.word24 << "\n"
      << "  word 32        " << m.eight << "\n"
      << "  release        " << field(m.release, sizeof m.release) << "\n"
      << "  release id     " << field(m.release_id, sizeof m.release_id) << "\n"
      << "  build date     " << field(m.build_date, sizeof m.build_date) << "\n"
      << "  entry list     " << name_of(names, static_cast<const void*>(m.pcns)) << "\n"
      << "  copyright      " << text(module, m.copyright, "copyright") << "\n"
      << "  digits         " << field(m.digits, sizeof m.digits) << "\n";
}

// Walks the list up to its closing null, or to where the loader's walk
// stops for a list without one.
void print_entries(const devhost::Module& module, const SymbolNames& names, std::ostream& out) {
  using End = devhost::EntryWalk::End;
  out << "entry list (" << name_of(names, static_cast<const void*>(module.image().pcns)) << ")\n";
  // The visitor prints each descriptor by its address and name field, and returns true so the walk
  // goes on to the list's end.
  const devhost::EntryWalk walk = module.walk_entries([&](int i, const PCNENTRY& d) {
    out << "  [" << i << "] " << name_of(names, &d) << "  " << field(d.name, sizeof d.name) << "\n";
    return true;
  });
  // The walk's end says why it stopped: a null closes the list, and each other case reports, at
  // the index where the walk gave up, a list with no closing null.
  switch (walk.end) {
    case End::kNull:
      out << "  [" << walk.index << "] null\n";
      return;
    case End::kWordOutside:
      out << "  [" << walk.index << "] lies outside the module: the list has no closing null\n";
      return;
    case End::kEntryOutside:
      out << "  [" << walk.index << "] " << walk.entry
          << " is no descriptor in the module: the list has no closing null\n";
      return;
    case End::kStopped:  // the visitor above never stops the walk
    case End::kTooLong:
      out << "  no closing null within " << devhost::kMaxEntries << " entries\n";
      return;
  }
}

void print_descriptor(const PCNENTRY& d, const SymbolNames& names, std::ostream& out) {
  // Each head byte prints as a space and two uppercase hex digits, high nibble first: byte 58
  // gives " 3A".
  static constexpr char kHex[] = "0123456789ABCDEF";
  out << "descriptor (" << name_of(names, &d) << ")\n  head          ";
  for (const unsigned char b : d.head) out << ' ' << kHex[b >> 4] << kHex[b & 15];
  out << "\n"
      << "  words 8, 16    " << d.w8 << " " << d.w16 << "\n"
      << "  name           " << field(d.name, sizeof d.name) << "\n"
      << "  routine        " << name_of(names, reinterpret_cast<const void*>(d.routine)) << "\n"
      << "  word 48        " << d.w48 << "\n"
      << "  words 56, 64   " << d.w56 << " " << d.w64 << "\n"
      << "  word 72        " << d.w72 << "\n";
}

void print_table(const FNCTAB& t, const SymbolNames& names, std::ostream& out) {
  // Each of the four pointers filled in by the registration routine is shown by name, or by number
  // when no name lies at it.
  out << "function table (from the registration routine)\n"
      << "  character informat   " << name_of(names, t.fncinpc) << "\n"
      << "  numeric informat     " << name_of(names, t.fncinpn) << "\n"
      << "  format, text         " << name_of(names, t.fncput_c) << "\n"
      << "  format, number       " << name_of(names, t.fncput_n) << "\n";
}

// version() has checked each text; the names here are for the messages only.
void print_version(const devhost::Module& module, std::ostream& out) {
  const VERCON v = module.version();
  auto t = [&module](const char* p) { return text(module, p, "version record's"); };
  // build_time is printed both as the raw count and as the UTC time utc() makes of it.
  out << "version record (rzvercn1)\n"
      << "  release id     " << t(v.release_id) << "\n"
      << "  location       " << t(v.location) << "\n"
      << "  build time     " << v.build_time << " (" << utc(v.build_time) << ")\n"
      << "  build text     " << t(v.build_text) << "\n"
      << "  codes          " << t(v.code4) << " " << t(v.code3) << " " << t(v.code5) << "\n"
      << "  tokens         " << t(v.token1) << " " << t(v.token2) << " " << t(v.token3) << "\n"
      << "  keys           " << t(v.version) << " " << t(v.colons) << "\n"
      << "  hotfix         " << t(v.hotfix) << "\n"
      << "  description    " << t(v.description) << "\n"
      << "  empty texts    " << t(v.empty16) << " " << t(v.empty64) << " " << t(v.empty88) << "\n";
}

// The GNU build ID and SHA-256 of the file loaded, which match a deployed
// file to a build.
void print_file(const devhost::ElfFile& file, std::ostream& out) {
  // A failure to read either value becomes one unreadable line instead of ending the command, so
  // the module's blocks still print.
  try {
    const std::string id = file.gnu_build_id();
    const auto* bytes = reinterpret_cast<const uint8_t*>(id.data());
    // The build ID arrives as raw bytes in a string and is shown in hex. The << chain runs left to
    // right, so if sha256() throws, the build id line is already out before the unreadable line.
    out << "build id         " << (id.empty() ? "(none)" : devhost::to_hex(bytes, id.size()))
        << "\n"
        << "sha-256          " << file.sha256() << "\n";
  } catch (const std::exception& e) {
    out << "file             unreadable: " << e.what() << "\n";
  }
}

}  // namespace

void print_info(const devhost::Module& module, std::ostream& out) {
  // One name table serves every section below.
  const SymbolNames names(module.file(), module.load_base());
  out << "module           " << quoted(module.path(), kWhole) << "\n";
  print_file(module.file(), out);
  // The ELF entry is added to the load base to give the address that name_of() looks up.
  const auto* const entry = reinterpret_cast<const void*>(module.load_base() + module.elf_entry());
  // std::dec is restored at once, so every later number in the output prints in decimal.
  out << "entry point      " << name_of(names, entry) << " (ELF entry 0x" << std::hex
      << module.elf_entry() << std::dec << ")\n";
  print_image(module, names, out);
  print_entries(module, names, out);
  print_descriptor(module.descriptor(), names, out);
  print_table(module.table(), names, out);
  print_version(module, out);
}

}  // namespace qvohost
