// Loading the built module, and refusing broken ones.
#include "devhost/loader/loader.h"

#include <elf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "devhost/loader/elf_file.h"
#include "module/exports.h"
#include "tests/support/elf_patch.h"
#include "tests/support/open_descriptors.h"

namespace e2e {
namespace {

using devhost::LoadError;
using Kind = LoadError::Kind;

TEST(LoaderTest, LoadsTheModuleAndTakesItsFunctionTable) {
  devhost::Host host;
  host.modpool().set_fill(0xAB);
  const devhost::Module module(QVO_MODULE_PATH, host);

  EXPECT_EQ(std::memcmp(module.image().eyecatcher, "QVO_Image_Information=\0\0", 24), 0);
  EXPECT_EQ(&module.image(), module.symbol("vi_mcn"));
  EXPECT_EQ(&module.descriptor(), module.symbol("pcn_QVOWUPIF"));
  EXPECT_STREQ(module.descriptor().name, "qvowupif");

  const FNCTAB& table = module.table();
  EXPECT_EQ(table.fncinpc, module.symbol("fncinpc"));
  EXPECT_EQ(table.fncinpn, module.symbol("fncinpn"));
  EXPECT_EQ(table.fncput_c, module.symbol("fncput"));
  EXPECT_EQ(table.fncput_n, module.symbol("fncput"));
  for (unsigned char b : table.head) EXPECT_EQ(b, 0xAB);  // left as the pool handed it out
  EXPECT_EQ(host.modpool().alloc_calls(), 1);
  EXPECT_EQ(host.modpool().last_size(), 40);
  EXPECT_EQ(host.modpool().last_flags(), 0x2006);
  EXPECT_TRUE(host.modpool().owns(&table));

  EXPECT_EQ(*static_cast<GCB**>(module.symbol("v_global_gcb_anchor")), host.gcb());
  EXPECT_EQ(*static_cast<void**>(module.symbol("v_global_pidb_anchor")), host.pidb());
  EXPECT_EQ(*static_cast<void**>(module.symbol("Exported_RZHandle")), devhost::kRzHandle);

  const VERCON version = module.version();
  EXPECT_STREQ(version.version, "version");
  EXPECT_STREQ(version.colons, "::");
}

struct Broken {
  const char* what;
  std::string path;
  Kind kind;
  const char* message;
};

// Files this test writes; only these are removed afterwards (the build tree
// itself may lie under the temporary directory).
std::string own_prefix() { return ::testing::TempDir() + std::to_string(getpid()) + "_"; }

std::string write_file(const char* name, const std::string& content) {
  std::string path = own_prefix() + name;
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

// The module with its ELF entry address 16 bytes past mcn_main.
std::string with_entry_moved(const char* path) {
  testsupport::ElfBytes elf(path);
  elf.put(offsetof(Elf64_Ehdr, e_entry), elf.get<Elf64_Ehdr>(0).e_entry + 16);
  return elf.bytes;
}

// The module with its first loaded segment retyped, cut short after its
// dynamic section: the data that follows that section is missing.
std::string retyped_and_cut(const char* path) {
  const testsupport::ElfBytes elf(path);
  const Elf64_Phdr dynamic = elf.phdr(elf.segment(PT_DYNAMIC));
  return testsupport::with_first_load_retyped(path).substr(0, dynamic.p_offset + dynamic.p_filesz);
}

std::string head_of(const char* path, size_t n) {
  std::string bytes(n, '\0');
  std::ifstream(path, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(n));
  return bytes;
}

using testsupport::open_descriptors;

TEST(LoaderTest, RefusesBrokenModulesSayingWhy) {
  const Broken cases[] = {
      {"missing file", "/nonexistent/qvowupif.so", Kind::kNoFile, "No such file or directory"},
      {"directory", ::testing::TempDir(), Kind::kNoFile, "Is a directory"},
      {"text file", write_file("not_elf.so", "this is not a shared object\n"),
       Kind::kNotSharedObject, "not a shared object"},
      {"short file",
       write_file("short.so",
                  "\x7f"
                  "ELF"),
       Kind::kNotSharedObject, "not a shared object"},
      {"truncated module", write_file("truncated.so", head_of(QVO_MODULE_PATH, 4096)),
       Kind::kNotSharedObject, "ends before its segments do"},
      {"first loaded segment retyped",
       write_file("retyped.so", testsupport::with_first_load_retyped(QVO_MODULE_PATH)),
       Kind::kNotSharedObject, "its dynamic section points outside its loaded segments"},
      {"dynamic section moved",
       write_file("dynamic_moved.so", testsupport::with_dynamic_moved_out(QVO_MODULE_PATH)),
       Kind::kNotSharedObject, "its dynamic section lies outside its loaded segments"},
      {"no entry point", BROKEN_NO_ENTRY_PATH, Kind::kNoEntryPoint, "has no entry point"},
      {"entry point elsewhere", BROKEN_WRONG_ENTRY_PATH, Kind::kNoEntryPoint, "is not mcn_main"},
      {"wrong eye-catcher", BROKEN_EYECATCHER_PATH, Kind::kBadEyeCatcher, "eye-catcher"},
      {"no descriptor", BROKEN_NO_DESCRIPTOR_PATH, Kind::kNoDescriptor,
       "no descriptor named qvowupif"},
      {"registration returns null", BROKEN_NULL_REGISTRATION_PATH, Kind::kRegistrationFailed,
       "returned no function table"},
      {"wild entry-list word", BROKEN_WILD_ENTRY_PATH, Kind::kOutsideModule,
       "entry 0 of the entry list (0x4141414141414141) points outside the module"},
      {"wild registration routine", BROKEN_WILD_REGISTRATION_PATH, Kind::kOutsideModule,
       "the registration routine (0x4141414141414141) lies outside the module's code"},
      {"wild function table", BROKEN_WILD_TABLE_PATH, Kind::kOutsideModule,
       "the function table (0x4141414141414141) lies neither in the module"},
      {"wild table slot", BROKEN_WILD_SLOT_PATH, Kind::kOutsideModule,
       "the function table holds an address outside the module's code (0x4141414141414141)"},
      {"needs a library beside it", NEEDS_BESIDE_PATH, Kind::kOpenFailed,
       "libbeside_library.so: cannot open shared object file"},
      // Two faults in one file: the one found first is said.
      {"first loaded segment retyped, the file cut after its dynamic section",
       write_file("retyped_and_cut.so", retyped_and_cut(QVO_MODULE_PATH)), Kind::kNotSharedObject,
       "ends before its segments do"},
      {"wrong eye-catcher, entry point elsewhere",
       write_file("eye_and_entry.so", with_entry_moved(BROKEN_EYECATCHER_PATH)),
       Kind::kNoEntryPoint, "is not mcn_main"},
  };
  for (const Broken& c : cases) {
    SCOPED_TRACE(c.what);
    devhost::Host host;
    const size_t before = open_descriptors();
    try {
      devhost::Module module(c.path, host);
      ADD_FAILURE() << "loaded";
    } catch (const LoadError& e) {
      EXPECT_EQ(e.kind(), c.kind);
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
    }
    EXPECT_EQ(open_descriptors(), before) << "a refused load leaves no descriptor open";
  }
  for (const Broken& c : cases) {
    if (c.path.starts_with(own_prefix())) (void)std::remove(c.path.c_str());
  }
}

// A name without '/' is the file in the current folder, as the checks read
// it; the dynamic loader would look for it on the library path instead.
TEST(LoaderTest, LoadsABareNameFromTheCurrentFolder) {
  std::string folder = ::testing::TempDir() + "bare-name-XXXXXX";
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  const std::string copy = folder + "/copy-of-module.so";
  std::ofstream(copy, std::ios::binary) << std::ifstream(QVO_MODULE_PATH, std::ios::binary).rdbuf();
  const std::string cwd = std::filesystem::current_path();
  ASSERT_EQ(chdir(folder.c_str()), 0);

  devhost::Host host;
  try {
    const devhost::Module module("copy-of-module.so", host);
    EXPECT_EQ(module.path(), "copy-of-module.so");
    EXPECT_STREQ(module.descriptor().name, "qvowupif");
  } catch (const LoadError& e) {
    ADD_FAILURE() << e.what();
  }
  try {
    const devhost::Module module("absent.so", host);
    ADD_FAILURE() << "loaded";
  } catch (const LoadError& e) {
    EXPECT_EQ(e.kind(), Kind::kNoFile);
    EXPECT_EQ(std::string(e.what()).rfind("absent.so", 0), 0u) << e.what();
  }

  ASSERT_EQ(chdir(cwd.c_str()), 0);
  std::filesystem::remove_all(folder);
}

// dlopen would expand "$ORIGIN" to the folder of this test's executable,
// where no module lies; the loader opens the folder of that name instead.
TEST(LoaderTest, LoadsTheFileItChecksWhateverThePathHolds) {
  std::string folder = ::testing::TempDir() + "origin-XXXXXX";
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  std::filesystem::create_directory(folder + "/$ORIGIN");
  std::filesystem::copy_file(QVO_MODULE_PATH, folder + "/$ORIGIN/qvowupif.so");
  const std::string cwd = std::filesystem::current_path();
  ASSERT_EQ(chdir(folder.c_str()), 0);

  devhost::Host host;
  try {
    const devhost::Module module("$ORIGIN/qvowupif.so", host);
    EXPECT_STREQ(module.descriptor().name, "qvowupif");
    EXPECT_EQ(module.file().sha256(), devhost::ElfFile(QVO_MODULE_PATH).sha256());
  } catch (const LoadError& e) {
    ADD_FAILURE() << e.what();
  }

  ASSERT_EQ(chdir(cwd.c_str()), 0);
  std::filesystem::remove_all(folder);
}

TEST(LoaderTest, ContainsOnlyWhatLiesInOneLoadedSegment) {
  devhost::Host host;
  const devhost::Module module(QVO_MODULE_PATH, host);
  const auto* image = reinterpret_cast<const char*>(&module.image());
  const void* code = module.symbol("fncput");
  const int on_stack = 0;
  EXPECT_TRUE(module.contains(image, sizeof(MCNINFO)));
  EXPECT_TRUE(module.contains(code, 1));
  EXPECT_FALSE(module.contains(&on_stack, sizeof on_stack));
  EXPECT_FALSE(module.contains(nullptr, 1));
  EXPECT_FALSE(module.contains(image, size_t{1} << 40));  // runs past the segment's end
  EXPECT_TRUE(module.contains_code(code));
  EXPECT_FALSE(module.contains_code(image));  // data, not code
  EXPECT_FALSE(module.contains_code(&on_stack));
  EXPECT_EQ(module.text(module.image().copyright, "copyright")->substr(0, 1), "C");
}

// The dynamic loader knows a module by its /proc/self/fd path. One that stays
// mapped after unloading must not be handed out again for the next module
// opened, which would otherwise get the same descriptor number.
TEST(LoaderTest, AModuleThatStaysMappedIsNotMistakenForTheNext) {
  devhost::Host host;
  { const devhost::Module sticky(NODELETE_MODULE_PATH, host); }
  try {
    const devhost::Module module(QVO_MODULE_PATH, host);
    EXPECT_EQ(module.table().fncput_n, module.symbol("fncput"));
    EXPECT_NE(module.symbol("fncput"), nullptr);
  } catch (const LoadError& e) {
    ADD_FAILURE() << e.what();
  }
}

// Two Modules of one file are one object to the dynamic loader, known by both
// descriptors' paths: each descriptor stays open while either Module holds the
// object, and both close once the last one lets it go.
TEST(LoaderTest, ModulesOfOneFileShareTheirDescriptorsUntilTheLastUnloads) {
  devhost::Host host;
  const size_t before = open_descriptors();
  for (int i = 0; i < 5; ++i) {
    auto first = std::make_unique<devhost::Module>(QVO_MODULE_PATH, host);
    const devhost::Module second(QVO_MODULE_PATH, host);
    EXPECT_EQ(second.symbol("vi_mcn"), first->symbol("vi_mcn"));
    first.reset();
    // The first Module's descriptor number must not name the next file yet.
    const devhost::Module other(BROKEN_WILD_COPYRIGHT_PATH, host);
    EXPECT_NE(other.symbol("vi_mcn"), second.symbol("vi_mcn"));
  }
  EXPECT_EQ(open_descriptors(), before);
  for (int i = 0; i < 5; ++i) {
    const devhost::Module single(QVO_MODULE_PATH, host);
  }
  EXPECT_EQ(open_descriptors(), before);
}

// Texts and routines the loaded module hands over later are checked too.
TEST(LoaderTest, VersionRecordOutsideTheModuleIsRefused) {
  const struct {
    const char* path;
    const char* message;
  } cases[] = {
      {BROKEN_WILD_VERSION_TEXT_PATH,
       "the version record's hotfix text (0x4141414141414141) lies outside the module"},
      {BROKEN_DATA_VERSION_PATH, "rzvercn1 lies outside the module's code"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    devhost::Host host;
    const devhost::Module module(c.path, host);
    try {
      (void)module.version();
      ADD_FAILURE() << "no error";
    } catch (const LoadError& e) {
      EXPECT_EQ(e.kind(), Kind::kOutsideModule);
      EXPECT_EQ(e.reason(), c.message);
    }
  }
  devhost::Host host;
  const devhost::Module module(BROKEN_WILD_COPYRIGHT_PATH, host);
  EXPECT_THROW((void)module.text(module.image().copyright, "copyright"), LoadError);
  EXPECT_EQ(module.text(nullptr, "copyright"), std::nullopt);
}

TEST(LoaderTest, ReadsTheGnuBuildId) {
  EXPECT_EQ(devhost::gnu_build_id(QVO_MODULE_PATH).size(), 20u);  // SHA-1
  EXPECT_EQ(devhost::gnu_build_id(BROKEN_WRONG_ENTRY_PATH), "");  // linked without one
  const std::string text = write_file("not_elf_id.so", "not a shared object\n");
  EXPECT_THROW((void)devhost::gnu_build_id(text), LoadError);
  (void)std::remove(text.c_str());
}

TEST(LoaderTest, RegistrationFailsWhenTheModulePoolHasNoMemory) {
  devhost::Host host;
  host.modpool().fail_next(1);
  try {
    devhost::Module module(QVO_MODULE_PATH, host);
    ADD_FAILURE() << "loaded";
  } catch (const LoadError& e) {
    EXPECT_EQ(e.kind(), Kind::kRegistrationFailed);
  }
  EXPECT_EQ(host.modpool().live_blocks(), 0u);
}

}  // namespace
}  // namespace e2e
