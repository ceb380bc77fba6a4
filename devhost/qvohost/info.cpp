#include "devhost/qvohost/info.h"

#include <dlfcn.h>

#include <cctype>
#include <ctime>
#include <string>

namespace qvohost {
namespace {

// A fixed-size text field up to its first NUL, with unprintable bytes escaped.
std::string field(const char* p, size_t size) {
  std::string out;
  for (size_t i = 0; i < size && p[i] != '\0'; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    if (std::isprint(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out;
}

std::string text(const char* p) { return p == nullptr ? "(null)" : "\"" + std::string(p) + "\""; }

// The exported name of an address in the module, or its offset in it.
std::string name_of(const void* address) {
  Dl_info info{};
  if (address == nullptr) return "(null)";
  if (dladdr(address, &info) != 0 && info.dli_sname != nullptr && info.dli_saddr == address) {
    return info.dli_sname;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%p", address);
  return buf;
}

std::string utc(int64_t seconds) {
  const auto t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (gmtime_r(&t, &tm) == nullptr) return "?";
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S UTC", &tm);
  return buf;
}

void print_image(const MCNINFO& m, std::FILE* out) {
  std::fprintf(out, "image block (vi_mcn)\n");
  std::fprintf(out, "  eye-catcher    \"%s\"\n", field(m.eyecatcher, sizeof m.eyecatcher).c_str());
  std::fprintf(out, "  word 24        %u\n", m.word24);
  std::fprintf(out, "  word 32        %lld\n", static_cast<long long>(m.eight));
  std::fprintf(out, "  release        \"%s\"\n", field(m.release, sizeof m.release).c_str());
  std::fprintf(out, "  release id     \"%s\"\n", field(m.release_id, sizeof m.release_id).c_str());
  std::fprintf(out, "  build date     \"%s\"\n", field(m.build_date, sizeof m.build_date).c_str());
  std::fprintf(out, "  entry list     %s\n", name_of(static_cast<const void*>(m.pcns)).c_str());
  std::fprintf(out, "  copyright      %s\n", text(m.copyright).c_str());
  std::fprintf(out, "  digits         \"%s\"\n", field(m.digits, sizeof m.digits).c_str());
}

void print_entries(const MCNINFO& m, std::FILE* out) {
  std::fprintf(out, "entry list (%s)\n", name_of(static_cast<const void*>(m.pcns)).c_str());
  int i = 0;
  for (; m.pcns[i] != nullptr; ++i) {
    const auto* d = static_cast<const PCNENTRY*>(m.pcns[i]);
    std::fprintf(out, "  [%d] %s  \"%s\"\n", i, name_of(d).c_str(),
                 field(d->name, sizeof d->name).c_str());
  }
  std::fprintf(out, "  [%d] null\n", i);
}

void print_descriptor(const PCNENTRY& d, std::FILE* out) {
  std::fprintf(out, "descriptor (%s)\n", name_of(&d).c_str());
  std::fprintf(out, "  head          ");
  for (unsigned char b : d.head) std::fprintf(out, " %02X", b);
  std::fprintf(out, "\n  words 8, 16    %lld %lld\n", static_cast<long long>(d.w8),
               static_cast<long long>(d.w16));
  std::fprintf(out, "  name           \"%s\"\n", field(d.name, sizeof d.name).c_str());
  std::fprintf(out, "  routine        %s\n",
               name_of(reinterpret_cast<const void*>(d.routine)).c_str());
  std::fprintf(out, "  word 48        %lld\n", static_cast<long long>(d.w48));
  std::fprintf(out, "  words 56, 64   %lld %lld\n", static_cast<long long>(d.w56),
               static_cast<long long>(d.w64));
  std::fprintf(out, "  word 72        %lld\n", static_cast<long long>(d.w72));
}

void print_table(const FNCTAB& t, std::FILE* out) {
  std::fprintf(out, "function table (from the registration routine)\n");
  std::fprintf(out, "  character informat   %s\n", name_of(t.fncinpc).c_str());
  std::fprintf(out, "  numeric informat     %s\n", name_of(t.fncinpn).c_str());
  std::fprintf(out, "  format, text         %s\n", name_of(t.fncput_c).c_str());
  std::fprintf(out, "  format, number       %s\n", name_of(t.fncput_n).c_str());
}

void print_version(const VERCON& v, std::FILE* out) {
  std::fprintf(out, "version record (rzvercn1)\n");
  std::fprintf(out, "  release id     %s\n", text(v.release_id).c_str());
  std::fprintf(out, "  location       %s\n", text(v.location).c_str());
  std::fprintf(out, "  build time     %lld (%s)\n", static_cast<long long>(v.build_time),
               utc(v.build_time).c_str());
  std::fprintf(out, "  build text     %s\n", text(v.build_text).c_str());
  std::fprintf(out, "  codes          %s %s %s\n", text(v.code4).c_str(), text(v.code3).c_str(),
               text(v.code5).c_str());
  std::fprintf(out, "  tokens         %s %s %s\n", text(v.token1).c_str(), text(v.token2).c_str(),
               text(v.token3).c_str());
  std::fprintf(out, "  keys           %s %s\n", text(v.version).c_str(), text(v.colons).c_str());
  std::fprintf(out, "  hotfix         %s\n", text(v.hotfix).c_str());
  std::fprintf(out, "  description    %s\n", text(v.description).c_str());
  std::fprintf(out, "  empty texts    %s %s %s\n", text(v.empty16).c_str(), text(v.empty64).c_str(),
               text(v.empty88).c_str());
}

}  // namespace

void print_info(const devhost::Module& module, std::FILE* out) {
  std::fprintf(out, "module           %s\n", module.path().c_str());
  std::fprintf(out, "entry point      %s (ELF entry 0x%llx)\n",
               name_of(module.symbol("mcn_main")).c_str(),
               static_cast<unsigned long long>(module.elf_entry()));
  print_image(module.image(), out);
  print_entries(module.image(), out);
  print_descriptor(module.descriptor(), out);
  print_table(module.table(), out);
  print_version(module.version(), out);
}

}  // namespace qvohost
