// Translation through the host's tables, or through its text services when
// the locale asks for them; both paths give the same bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devhost/runtime/host.h"
#include "host/status.h"
#include "module/exports.h"
#include "tests/support/service_log.h"
#include "tests/support/text_reference.h"

namespace {

// A fresh host is made for each test, and SetUp points the global anchor at it before any call to
// wztxxlt.
class Translate : public ::testing::Test {
 protected:
  void SetUp() override { v_global_gcb_anchor = host_.gcb(); }

  // Every byte value, so that each table entry is exercised.
  static std::string all_bytes() {
    std::string s(256, '\0');
    for (int i = 0; i < 256; ++i) s[i] = static_cast<char>(i);
    return s;
  }

  devhost::Host host_;
};

// With the text services off, or for index 4 either way, no service is called; otherwise indexes 0
// to 3 each call exactly one, named by the table below, and every result matches the reference
// tables.
TEST_F(Translate, EveryIndexOnBothPathsMatchesItsTable) {
  const std::string src = all_bytes();
  // Each path runs over all five indexes, so both must give the same bytes.
  for (bool routines : {false, true}) {
    host_.set_use_routines(routines);
    for (int index = 0; index <= 4; ++index) {
      SCOPED_TRACE(testing::Message() << "index " << index << " routines " << routines);
      // A new log for each index holds only the calls this one translation makes.
      devhost::ServiceLog log(host_);
      log.record<devhost::svc::Wzsxcch>();
      log.record<devhost::svc::Wzsxrch>();
      log.record<devhost::svc::Wzstrup>();
      log.record<devhost::svc::Wzstrlo>();
      std::string dst(256, '#');
      EXPECT_EQ(wztxxlt(index, src.data(), dst.data(), 256), 0);
      EXPECT_EQ(dst, textref::translate(index, src));
      EXPECT_EQ(src, all_bytes()) << "source unchanged";
      const char* service[] = {"wzsxcch", "wzsxrch", "wzstrup", "wzstrlo"};
      if (routines && index < 4) {
        EXPECT_EQ(log.names(), (std::vector<std::string>{service[index]}));
        // The character-set services translate source into target, and are
        // asked for one byte out per byte in; the case services work in place.
        const devhost::ServiceCall call = log.calls().at(0);
        if (index < 2) {
          EXPECT_EQ(call.ptr<const char>(0), src.data());
          EXPECT_EQ(call.num(1), 256);
          EXPECT_EQ(call.ptr<char>(2), dst.data());
          EXPECT_EQ(call.num(3), 256);
          EXPECT_EQ(call.num(4), 1);
        } else {
          EXPECT_EQ(call.ptr<char>(0), dst.data());
          EXPECT_EQ(call.num(1), 256);
        }
      } else {
        EXPECT_TRUE(log.calls().empty());
      }
    }
  }
}

// Source and target are one buffer; the case service must receive the text still lower case, so
// nothing translates it first, and digits, the point and blanks come out as they went in.
TEST_F(Translate, UpperCaseInPlaceOnBothPaths) {
  for (bool routines : {false, true}) {
    host_.set_use_routines(routines);
    devhost::ServiceLog log(host_);
    log.record<devhost::svc::Wzstrup>();
    std::string name = "abc12.3" + std::string(36, ' ');
    EXPECT_EQ(wztxxlt(2, name.data(), name.data(), 43), 0);
    EXPECT_EQ(name, "ABC12.3" + std::string(36, ' '));
    if (routines) {
      ASSERT_EQ(log.calls().size(), 1u);
      EXPECT_EQ(log.calls()[0].text, "abc12.3" + std::string(36, ' ')) << "handed over unchanged";
    }
  }
}

// Text services are asked for, but with the locale state off the tables translate and no service
// is called.
TEST_F(Translate, NullLocaleStateUsesTables) {
  host_.set_use_routines(true);
  host_.set_locale_state(false);
  devhost::ServiceLog log(host_);
  log.record<devhost::svc::Wzstrup>();
  std::string s = "ab";
  EXPECT_EQ(wztxxlt(2, s.data(), s.data(), 2), 0);
  EXPECT_EQ(s, "AB");
  EXPECT_TRUE(log.calls().empty());
}

// Indexes outside 0 to 4 return RC_WZ_BADINDEX on both paths and leave the target as it was.
TEST_F(Translate, BadIndexesAreRefusedOnBothPaths) {
  for (bool routines : {false, true}) {
    host_.set_use_routines(routines);
    for (int index : {5, 99, -1, -2, -3}) {
      std::string dst = "keep";
      EXPECT_EQ(wztxxlt(index, "abcd", dst.data(), 4), RC_WZ_BADINDEX) << index;
      EXPECT_EQ(dst, "keep");
    }
  }
}

// A length of zero or below returns 0 and leaves the target unwritten, even with a valid index.
TEST_F(Translate, NonPositiveLengthWritesNothing) {
  for (bool routines : {false, true}) {
    host_.set_use_routines(routines);
    for (int len : {0, -7}) {
      std::string dst = "keep";
      EXPECT_EQ(wztxxlt(2, "abcd", dst.data(), len), 0);
      EXPECT_EQ(dst, "keep");
    }
  }
}

}  // namespace
