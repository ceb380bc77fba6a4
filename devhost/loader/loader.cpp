#include "devhost/loader/loader.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <sstream>

#include "devhost/loader/elf_file.h"

namespace devhost {
namespace {

using Kind = LoadError::Kind;

std::string hex(uint64_t v) {
  std::ostringstream out;
  out << "0x" << std::hex << v;
  return out.str();
}

uintptr_t load_base(void* handle) {
  link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return 0;
  return map->l_addr;
}

}  // namespace

void Module::Closer::operator()(void* handle) const { dlclose(handle); }

Module::Module(const std::string& path, Host& host) : path_(path) {
  elf_entry_ = checked_elf_entry(path);
  // dlopen searches the library path for a name without '/', but the checks
  // above read the file in the current folder: open that one.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  handle_.reset(dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL));
  if (!handle_) {
    const char* why = dlerror();
    throw LoadError(Kind::kOpenFailed,
                    path + ": the dynamic loader refused it: " + (why ? why : "?"));
  }

  if (elf_entry_ == 0)
    throw LoadError(Kind::kNoEntryPoint, path + " has no entry point (ELF entry address 0)");
  using Main = void* (*)(GCB*, void*);
  auto main = reinterpret_cast<Main>(symbol("mcn_main"));
  if (main == nullptr) throw LoadError(Kind::kNoEntryPoint, path + " exports no mcn_main");
  const uintptr_t entry = load_base(handle_.get()) + elf_entry_;
  if (entry != reinterpret_cast<uintptr_t>(main)) {
    throw LoadError(Kind::kNoEntryPoint,
                    path + ": the ELF entry point (" + hex(elf_entry_) + ") is not mcn_main");
  }

  image_ = static_cast<const MCNINFO*>(main(host.gcb(), host.pidb()));
  if (image_ == nullptr)
    throw LoadError(Kind::kBadEyeCatcher, path + ": mcn_main returned no image block");
  if (std::memcmp(image_->eyecatcher, kEyeCatcher, sizeof kEyeCatcher) != 0 ||
      image_->eyecatcher[sizeof kEyeCatcher] != '\0') {
    throw LoadError(Kind::kBadEyeCatcher,
                    path + ": the block mcn_main returned lacks the eye-catcher " + kEyeCatcher);
  }

  const void* const* list = image_->pcns;
  if (list == nullptr)
    throw LoadError(Kind::kNoDescriptor, path + ": the image block has no entry list");
  for (int i = 0; i < kMaxEntries && list[i] != nullptr; ++i) {
    const auto* d = static_cast<const PCNENTRY*>(list[i]);
    if (std::strncmp(d->name, kRegistrationName, sizeof d->name) == 0) {
      descriptor_ = d;
      break;
    }
  }
  if (descriptor_ == nullptr) {
    throw LoadError(Kind::kNoDescriptor,
                    path + ": the entry list has no descriptor named " + kRegistrationName);
  }
  if (descriptor_->routine == nullptr) {
    throw LoadError(Kind::kNoDescriptor,
                    path + ": the descriptor " + kRegistrationName + " names no routine");
  }

  table_ = static_cast<const FNCTAB*>(descriptor_->routine());
  if (table_ == nullptr) {
    throw LoadError(Kind::kRegistrationFailed,
                    path + ": the registration routine returned no function table");
  }
  if (!table_->fncinpc || !table_->fncinpn || !table_->fncput_c || !table_->fncput_n) {
    throw LoadError(Kind::kRegistrationFailed,
                    path + ": the function table from the registration routine has an empty slot");
  }
}

Module::~Module() = default;

void* Module::symbol(const char* name) const { return dlsym(handle_.get(), name); }

bool Module::contains(const void* address, size_t size) const {
  link_map* own = nullptr;
  if (dlinfo(handle_.get(), RTLD_DI_LINKMAP, &own) != 0 || own == nullptr) return false;
  // dladdr1 finds an object only for an address inside one of its loaded segments.
  auto in_module = [own](uintptr_t a) {
    Dl_info info{};
    link_map* map = nullptr;
    return dladdr1(reinterpret_cast<const void*>(a), &info, reinterpret_cast<void**>(&map),
                   RTLD_DL_LINKMAP) != 0 &&
           map == own;
  };
  const auto first = reinterpret_cast<uintptr_t>(address);
  return size > 0 && first + (size - 1) >= first && in_module(first) &&
         in_module(first + (size - 1));
}

VERCON Module::version() const {
  using Version = void (*)(void*);
  auto copy = reinterpret_cast<Version>(symbol("rzvercn1"));
  if (copy == nullptr) throw std::runtime_error(path_ + " exports no rzvercn1");
  VERCON out{};
  copy(&out);
  return out;
}

int Module::read_text(FNCCALL* call, RETSTG* ret) const {
  return reinterpret_cast<int (*)(FNCCALL*, RETSTG*)>(table_->fncinpc)(call, ret);
}

int Module::read_number(FNCCALL* call, double* result) const {
  return reinterpret_cast<int (*)(FNCCALL*, double*)>(table_->fncinpn)(call, result);
}

int Module::format_text(FNCCALL* call, RETSTG* ret) const {
  return reinterpret_cast<int (*)(FNCCALL*, RETSTG*)>(table_->fncput_c)(call, ret);
}

int Module::format_number(FNCCALL* call, RETSTG* ret) const {
  return reinterpret_cast<int (*)(FNCCALL*, RETSTG*)>(table_->fncput_n)(call, ret);
}

}  // namespace devhost
