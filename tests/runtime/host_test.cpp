/*
 * Checks the Host's global control block: the translation tables it points at, the records it
 * wires in when built, the switches that clear or swap its task and locale pointers, and the
 * service slots a module calls through. The TablesTest cases pin the tables themselves. The
 * HostTest cases compare raw GCB fields against the Host's accessors, so a change on either side
 * shows here. The last test checks that each translation gives the same bytes through its service
 * routine as through the table in the GCB.
 */
#include "devhost/runtime/host.h"

#include <gtest/gtest.h>

#include <string>

#include "devhost/runtime/tables.h"

namespace devhost {
namespace {

// Translation i sits at xlttabs entry i + 2, as GcbPointsAtTheHostsRecords confirms for every
// translation, so index 0 reads the third entry.
const uint8_t* xlt(Host& host, int index) { return host.gcb()->xlttabs[index + 2]; }

TEST(TablesTest, CharacterSetPairIsMutuallyInverse) {
  const Table& to = table(Translation::kToEbcdic);
  const Table& from = table(Translation::kFromEbcdic);
  // Checking both compositions over all 256 bytes proves that each table is a bijection and that
  // the other table is its inverse.
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(from[to[b]], b);
    EXPECT_EQ(to[from[b]], b);
  }
  // A few fixed points of the code page, so a mere permutation would not pass.
  EXPECT_EQ(to[' '], 0x40);
  EXPECT_EQ(to['A'], 0xC1);
  EXPECT_EQ(to['a'], 0x81);
  EXPECT_EQ(to['0'], 0xF0);
  EXPECT_EQ(to['Z'], 0xE9);
}

TEST(TablesTest, CaseTablesChangeAsciiLettersOnly) {
  const Table& up = table(Translation::kUpper);
  const Table& lo = table(Translation::kLower);
  const Table& id = table(Translation::kIdentity);
  for (int b = 0; b < 256; ++b) {
    const bool lower = b >= 'a' && b <= 'z';
    const bool upper = b >= 'A' && b <= 'Z';
    // Only a-z move, down by 32 in the upper table ('a', 97, becomes 'A', 65). Only A-Z move, up
    // by 32, in the lower table. Every other byte maps to itself, including those above 127.
    EXPECT_EQ(up[b], lower ? b - 32 : b);
    EXPECT_EQ(lo[b], upper ? b + 32 : b);
    EXPECT_EQ(id[b], b);
  }
}

TEST(HostTest, GcbPointsAtTheHostsRecords) {
  Host host;
  GCB* g = host.gcb();
  // A fresh Host's GCB names the host's own task, and that task's scratch pointer is its own
  // scratch pool record.
  EXPECT_EQ(g->task, host.own_task().tcb());
  EXPECT_EQ(g->task->scratch, host.own_task().scratch().record());
  EXPECT_NE(g->task->xfctx, nullptr);
  EXPECT_EQ(g->modpool, host.modpool().record());
  EXPECT_EQ(g->lcmap, table(Translation::kLower).data());
  EXPECT_EQ(g->rzhandle, kRzHandle);
  EXPECT_EQ(g->notask, 0u);
  for (int i = 0; i < kTranslations; ++i) {
    EXPECT_EQ(xlt(host, i), table(static_cast<Translation>(i)).data());
  }
  for (int v = 0; v < kSvcVectors; ++v) EXPECT_EQ(host.tssvec(v), kTssvecUnset);
  // By default the locale state exists with its routines switch off. This is an ASSERT because the
  // next line dereferences the state.
  ASSERT_NE(g->locale->state, nullptr);
  EXPECT_EQ(g->locale->state->useroutines, 0);
}

TEST(HostTest, SwitchesAndTasks) {
  Host host;
  host.set_use_routines(true);
  EXPECT_EQ(host.gcb()->locale->state->useroutines, 1);
  host.set_locale_state(false);
  EXPECT_EQ(host.gcb()->locale->state, nullptr);

  Task other;
  host.set_current_task(other);
  EXPECT_EQ(host.gcb()->task, other.tcb());
  // set_notask(true) clears the task pointer. set_notask(false) restores the task made current
  // just before, not the host's own, so the host keeps the current task apart from the GCB field.
  host.set_notask(true);
  EXPECT_EQ(host.gcb()->notask, 1u);
  EXPECT_EQ(host.gcb()->task, nullptr);
  host.set_notask(false);
  EXPECT_EQ(host.gcb()->task, other.tcb());
}

TEST(HostTest, ServiceSlots) {
  Host host;
  using Fn = int (*)(char*, int);
  auto fake = +[](char*, int) { return 7; };
  // set_service returns the routine the slot held. Putting that routine back therefore returns the
  // fake and leaves the slot as it was.
  void* old = host.set_service(kSvcWzstrup, fake);
  EXPECT_NE(old, nullptr);
  EXPECT_EQ(reinterpret_cast<Fn>(host.gcb()->svcvec[0][331])(nullptr, 0), 7);
  EXPECT_EQ(host.set_service(kSvcWzstrup, old), reinterpret_cast<void*>(fake));
  // An id the host does not provide resolves to the shared unknown_service routine. When called,
  // that routine ends the process with a "does not provide" message.
  EXPECT_EQ(host.service({3, 3}), Host::unknown_service());
  EXPECT_NE(host.service(kSvcXfrname), Host::unknown_service());
  EXPECT_DEATH(reinterpret_cast<void (*)()>(host.service({5, 9}))(), "does not provide");
}

// The routine path and the table path of every translation give the same bytes.
TEST(HostTest, CaseAndCharacterSetServicesAgreeWithTables) {
  Host host;
  // All 256 byte values in order, so each table entry is compared exactly once.
  std::string all(256, '\0');
  for (int b = 0; b < 256; ++b) all[b] = static_cast<char>(b);
  auto through_table = [&](int index) {
    std::string out(all.size(), '\0');
    for (size_t i = 0; i < all.size(); ++i)
      out[i] = static_cast<char>(xlt(host, index)[static_cast<uint8_t>(all[i])]);
    return out;
  };
  using InPlace = int (*)(char*, int);
  using Copy = int (*)(const char*, int, char*, int, int);
  auto copy = [&](ServiceId id) {
    std::string out(all.size(), '\0');
    // The copy routines take source, source length, destination, destination length and a trailing
    // 1, which the test passes unchanged.
    reinterpret_cast<Copy>(host.service(id))(all.data(), 256, out.data(), 256, 1);
    return out;
  };
  auto in_place = [&](ServiceId id) {
    std::string out = all;
    reinterpret_cast<InPlace>(host.service(id))(out.data(), 256);
    return out;
  };
  EXPECT_EQ(copy(kSvcWzsxcch), through_table(0));
  EXPECT_EQ(copy(kSvcWzsxrch), through_table(1));
  EXPECT_EQ(in_place(kSvcWzstrup), through_table(2));
  EXPECT_EQ(in_place(kSvcWzstrlo), through_table(3));

  // With a 2-byte source and a 4-byte destination, the two converted letters are followed by two
  // bytes equal to to[' '] from the first test. So the routine pads the rest of the destination
  // with a converted blank.
  std::string padded = "....";
  reinterpret_cast<Copy>(host.service(kSvcWzsxcch))("ab", 2, padded.data(), 4, 1);
  EXPECT_EQ(padded, "\x81\x82\x40\x40");
}

}  // namespace
}  // namespace devhost
