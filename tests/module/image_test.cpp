// The blocks a host reads at load, the entry point and the registration.
#include "host/image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "devhost/runtime/host.h"
#include "module/exports.h"

extern "C" {
// These objects are defined elsewhere with C linkage. The tests expect mcn_pcns to hold the one
// descriptor in its first slot and null in its second.
extern const MCNINFO vi_mcn;
extern const void* const mcn_pcns[2];
extern const PCNENTRY pcn_QVOWUPIF;
}

namespace {

// Returns true when n is 0, because the loop never runs. The tests use it on gaps between fields,
// found by raw byte offset.
bool all_zero(const void* p, size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i) {
    if (b[i] != 0) return false;
  }
  return true;
}

// Accepts only ASCII digits and capitals, one byte at a time: "0A9Z" passes, while "0a" fails at
// index 1.
bool is_digits_caps(const char* s, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (!((s[i] >= '0' && s[i] <= '9') || (s[i] >= 'A' && s[i] <= 'Z'))) return false;
  }
  return true;
}

// Besides the fields, the block is read as raw bytes at fixed offsets (0..23, 28..31, 78..95), so
// a change to MCNINFO's layout shows here even when the field checks still pass.
TEST(Image, InformationBlockBytes) {
  const auto* raw = reinterpret_cast<const unsigned char*>(&vi_mcn);
  EXPECT_EQ(std::memcmp(raw, "QVO_Image_Information=\0\0", 24), 0);
  EXPECT_TRUE(all_zero(raw + 28, 4));
  EXPECT_EQ(vi_mcn.eight, 8);
  EXPECT_EQ(std::string(vi_mcn.release, 6), std::string("1.00\0\0", 6));
  const std::string id(vi_mcn.release_id, 16);
  // release_id is 16 bytes: the five-byte prefix and 11 digits or capitals, followed by four zero
  // bytes.
  EXPECT_EQ(id.substr(0, 5), "1.00.");
  EXPECT_TRUE(is_digits_caps(id.data() + 5, 11)) << id;
  EXPECT_TRUE(all_zero(vi_mcn.release_id + 16, 4));
  // "Mmm dd yyyy" then NUL
  const std::string date(vi_mcn.build_date, 11);
  // Only the separators and the closing NUL are checked here; the date's value is compared with
  // build_time in BuildDateAndTextAgreeWithBuildTime.
  EXPECT_EQ(date[3], ' ');
  EXPECT_EQ(date[6], ' ');
  EXPECT_EQ(vi_mcn.build_date[11], '\0');
  EXPECT_TRUE(all_zero(raw + 78, 18));
  EXPECT_EQ(static_cast<const void*>(vi_mcn.pcns), static_cast<const void*>(mcn_pcns));
  const std::string copyright(vi_mcn.copyright);
  EXPECT_FALSE(copyright.empty());
  EXPECT_EQ(copyright.find('\n'), std::string::npos);
  EXPECT_EQ(std::string(vi_mcn.digits, 8), std::string("001\0\0\0\0\0", 8));
}

TEST(Image, EntryListHoldsOneDescriptor) {
  EXPECT_EQ(mcn_pcns[0], &pcn_QVOWUPIF);
  EXPECT_EQ(mcn_pcns[1], nullptr);
  const unsigned char head[8] = {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(std::memcmp(pcn_QVOWUPIF.head, head, 8), 0);
  EXPECT_EQ(pcn_QVOWUPIF.w8, 1024);
  EXPECT_EQ(pcn_QVOWUPIF.w16, 1024);
  EXPECT_EQ(std::memcmp(pcn_QVOWUPIF.name, "qvowupif\0\0\0\0\0\0\0\0", 16), 0);
  // Function pointers are compared as void*, here and in the table checks further down.
  EXPECT_EQ(reinterpret_cast<void*>(pcn_QVOWUPIF.routine), reinterpret_cast<void*>(qvowupif));
  EXPECT_EQ(pcn_QVOWUPIF.w48, 1);
  EXPECT_EQ(pcn_QVOWUPIF.w72, 15);
}

TEST(Entry, StoresAnchorsThenCopiesKernelHandle) {
  devhost::Host host;
  // These are cleared first so that a value left by an earlier test cannot satisfy the checks
  // below.
  v_global_gcb_anchor = nullptr;
  v_global_pidb_anchor = nullptr;
  Exported_RZHandle = nullptr;
  void* info = mcn_main(host.gcb(), host.pidb());
  EXPECT_EQ(info, &vi_mcn);
  EXPECT_EQ(v_global_gcb_anchor, host.gcb());
  EXPECT_EQ(v_global_pidb_anchor, host.pidb());
  EXPECT_EQ(Exported_RZHandle, host.gcb()->rzhandle);
}

TEST(Registration, FillsTheTableAndLeavesTheFirstWord) {
  devhost::Host host;
  v_global_gcb_anchor = host.gcb();
  // New blocks are filled with 0xA5, so the pattern check below shows that qvowupif leaves the
  // table's first eight bytes as the pool gave them.
  host.modpool().set_fill(0xA5);
  auto* table = static_cast<FNCTAB*>(qvowupif());
  ASSERT_NE(table, nullptr);
  // Each call asks the pool for one 40-byte block; the flags are compared as a whole.
  EXPECT_EQ(host.modpool().last_size(), 40);
  EXPECT_EQ(host.modpool().last_flags(), 0x2006);
  const unsigned char pattern[8] = {0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5};
  EXPECT_EQ(std::memcmp(table->head, pattern, 8), 0);
  EXPECT_EQ(table->fncinpc, reinterpret_cast<void*>(fncinpc));
  EXPECT_EQ(table->fncinpn, reinterpret_cast<void*>(fncinpn));
  EXPECT_EQ(table->fncput_c, reinterpret_cast<void*>(fncput));
  EXPECT_EQ(table->fncput_n, reinterpret_cast<void*>(fncput));
  EXPECT_NE(qvowupif(), table) << "each call hands out a new table";
}

TEST(Registration, NullFromThePoolGivesNull) {
  devhost::Host host;
  v_global_gcb_anchor = host.gcb();
  // The next pool request returns null; qvowupif must pass that null back and leave no block live.
  host.modpool().fail_next(1);
  EXPECT_EQ(qvowupif(), nullptr);
  EXPECT_EQ(host.modpool().live_blocks(), 0u);
}

TEST(Version, CopiesAllWordsToAnOddAddress) {
  // The 208-byte record gets one 0xCC sentinel on each side. Writing at data()+1 gives an odd
  // address, and the sentinels at indexes 0 and 209 catch any write outside the record.
  std::vector<unsigned char> area(208 + 2, 0xCC);
  rzvercn1(area.data() + 1);
  EXPECT_EQ(area[0], 0xCC);
  EXPECT_EQ(area[209], 0xCC);
  VERCON v;
  // The fields are read from an aligned copy, since the odd address may not suit VERCON's members.
  std::memcpy(&v, area.data() + 1, sizeof v);
  EXPECT_TRUE(all_zero(area.data() + 1 + 136, 72));
  const std::string release(v.release_id);
  ASSERT_EQ(release.size(), 18u);
  // The id is 18 characters: the four release bytes, a point, then 13 digits or capitals.
  EXPECT_EQ(release.substr(0, 5), std::string(vi_mcn.release, 4) + ".");
  EXPECT_TRUE(is_digits_caps(release.data() + 5, 13));
  EXPECT_EQ(std::strlen(v.location), 30u);
  EXPECT_STREQ(v.empty16, "");
  EXPECT_STREQ(v.empty64, "");
  EXPECT_STREQ(v.empty88, "");
  EXPECT_GT(v.build_time, 0);
  EXPECT_EQ(std::strlen(v.code4), 4u);
  EXPECT_EQ(std::strlen(v.token1), 8u);
  EXPECT_EQ(std::strlen(v.code3), 3u);
  EXPECT_EQ(std::strlen(v.token2), 19u);
  EXPECT_STREQ(v.version, "version");
  EXPECT_STREQ(v.colons, "::");
  // Both labels are padded with blanks to 65 characters: 26+39 here and 25+40 for the description.
  EXPECT_EQ(std::string(v.hotfix), "QVO_VERSION_HOTFIX_NUMBER=" + std::string(39, ' '));
  EXPECT_EQ(std::strlen(v.token3), 65u);
  EXPECT_EQ(std::string(v.description), "VERCON_IMAGE_DESCRIPTION=" + std::string(40, ' '));
  EXPECT_EQ(std::strlen(v.code5), 5u);
  EXPECT_GE(std::strlen(v.build_text), 28u);
}

// The texts are local time in the time zone the build was configured in.
TEST(Version, BuildDateAndTextAgreeWithBuildTime) {
  // An empty value removes TZ instead of setting it empty; tzset then rereads the environment
  // before localtime_r.
  if (*QVO_CONFIGURE_TZ != '\0') {
    setenv("TZ", QVO_CONFIGURE_TZ, 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  VERCON v;
  rzvercn1(&v);
  const auto t = static_cast<time_t>(v.build_time);
  struct tm local;
  localtime_r(&t, &local);
  char date[16];
  // The format gives an abbreviated month, a zero-padded two-digit day and the year, which is the
  // 11-byte shape checked on vi_mcn.build_date.
  strftime(date, sizeof date, "%b %d %Y", &local);
  EXPECT_EQ(std::string(vi_mcn.build_date), date);
  char text[48];
  strftime(text, sizeof text, "%a %b %d %H:%M:%S %Z %Y", &local);
  EXPECT_EQ(std::string(v.build_text), text);
}

}  // namespace
