// The pumping-unit catalogue through the exported interface: its counts, the
// manufacturers' unit lists, the record accessors and the texts with their
// per-thread buffers.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/log_capture.h"
#include "vorn.h"

namespace {

// Number of unit records; valid ids run from 0 to kUnits - 1, and `PumpingUnit_GetByID(kUnits)`
// returns null.
constexpr unsigned kUnits = 3278;
// Manufacturer indices run from 0 to 63; index 64 is the first one that yields an empty unit list.
constexpr unsigned kMakers = 64;

// Table sizes: (count, slot width).
struct Table {
  // Label for SCOPED_TRACE, so a failure names the table it came from.
  const char* name;
  // Number of texts in the table: indices 0 to count - 1 are valid, and index count must give an
  // empty text.
  unsigned count;
  // Slot width in bytes; no text may be longer than this.
  unsigned width;
  // Adapts each exported text getter to an unsigned index by narrowing it to that getter's own
  // parameter type.
  const char* (*get)(unsigned i);
};
// The order here must match `used[0..4]` in EveryTextIsUsedAndFitsItsSlot: unit id, manufacturer,
// API designation, unit name, other info. Entry 2 is the one exempt from the full-slot check.
const Table kTables[] = {
    {"unit id", 3273, 32, [](unsigned i) { return PumpingUnit_GetUnitID(static_cast<unsigned short>(i)); }},
    {"manufacturer", 64, 64, [](unsigned i) { return PumpingUnit_GetManufacturer(static_cast<unsigned char>(i)); }},
    {"API designation", 785, 32,
     [](unsigned i) { return PumpingUnit_GetAPIDesignation(static_cast<unsigned short>(i)); }},
    {"unit name", 2274, 48, [](unsigned i) { return PumpingUnit_GetUnitName(static_cast<unsigned short>(i)); }},
    {"other info", 138, 128, [](unsigned i) { return PumpingUnit_GetOtherInfo(static_cast<unsigned short>(i)); }},
};

// Sized to kUnits, which is enough for any single manufacturer's list. The vector is then shrunk
// to the count the export reports writing.
std::vector<unsigned short> unitsOf(unsigned char m) {
  std::vector<unsigned short> ids(kUnits);
  ids.resize(PumpingUnit_GetUnitsForManufacturer(m, ids.data(), static_cast<unsigned short>(ids.size())));
  return ids;
}

}  // namespace

// The struct size check keeps the record layout that hosts index into at 124 bytes.
TEST(PumpingUnitCatalogue, Counts) {
  EXPECT_EQ(PumpingUnit_GetCount(), kUnits);
  EXPECT_EQ(PumpingUnit_GetManufacturerCount(), kMakers);
  EXPECT_EQ(sizeof(PumpingUnit_t), 124u);
}

TEST(PumpingUnitCatalogue, FirstAndLastRecords) {
  const PumpingUnit_t* u = PumpingUnit_GetByID(0);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->recordId, 0);
  EXPECT_EQ(PumpingUnit_GetCrankHoles(u), 2);
  // Hole numbers are 1-based, so hole 1 reads holeStroke[0]. Record 0 has two holes, so hole 3
  // gives 0 rather than a stale slot.
  EXPECT_EQ(PumpingUnit_GetStroke(u, 1), 192.0f);
  EXPECT_EQ(PumpingUnit_GetStroke(u, 2), 170.0f);
  EXPECT_EQ(PumpingUnit_GetStroke(u, 3), 0.0f);
  EXPECT_EQ(PumpingUnit_GetR(u, 1), 40.375f);
  EXPECT_EQ(PumpingUnit_GetR(u, 2), 35.75f);
  EXPECT_EQ(PumpingUnit_GetStructRating(u), 400.0f);
  EXPECT_EQ(PumpingUnit_GetGearboxRating(u), 1500.0f);
  // MaxStroke equals the first hole's stroke, which RecordsAreWellFormed also checks for every
  // record.
  EXPECT_EQ(PumpingUnit_GetMaxStroke(u), 192.0f);

  const PumpingUnit_t* last = PumpingUnit_GetByID(kUnits - 1);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->recordId, kUnits - 1);
  EXPECT_EQ(PumpingUnit_GetByID(kUnits), nullptr);
  // 65535 is the largest unsigned short id, well past the end.
  EXPECT_EQ(PumpingUnit_GetByID(65535), nullptr);
}

TEST(PumpingUnitCatalogue, IdsArePositions) {
  for (unsigned id = 0; id < kUnits; ++id) {
    const PumpingUnit_t* u = PumpingUnit_GetByID(static_cast<unsigned short>(id));
    ASSERT_NE(u, nullptr) << id;
    ASSERT_EQ(u->recordId, id);
  }
}

TEST(PumpingUnitCatalogue, EveryUnitBelongsToExactlyOneManufacturer) {
  // For each unit, holds the manufacturer that listed it, or -1 while still unlisted. A second
  // listing of the same unit, from any manufacturer, trips the check below.
  std::vector<int> seen(kUnits, -1);
  unsigned total = 0;
  for (unsigned m = 0; m < kMakers; ++m) {
    const std::vector<unsigned short> ids = unitsOf(static_cast<unsigned char>(m));
    EXPECT_FALSE(ids.empty()) << "manufacturer " << m;
    for (unsigned short id : ids) {
      ASSERT_LT(id, kUnits);
      EXPECT_EQ(seen[id], -1) << "unit " << id << " listed twice";
      seen[id] = static_cast<int>(m);
      // The list's id finds its own record, which names this manufacturer.
      const PumpingUnit_t* u = PumpingUnit_GetByID(id);
      ASSERT_NE(u, nullptr);
      EXPECT_EQ(u->recordId, id);
      EXPECT_EQ(PumpingUnit_GetManufIDIdx(u), m);
    }
    total += static_cast<unsigned>(ids.size());
  }
  // All ids are below kUnits and none repeats, so a total of kUnits proves every unit is listed
  // exactly once.
  EXPECT_EQ(total, kUnits);
}

TEST(PumpingUnitCatalogue, UnitListEdges) {
  LogCapture log;
  const std::vector<unsigned short> all = unitsOf(0);
  // The first list needs more than three ids, so that a capacity of 3 really truncates it.
  ASSERT_GT(all.size(), 3u);
  unsigned short few[3] = {0, 0, 0};
  // The fourth entry is a sentinel just past a capacity of 3; it still being 0xBEEF afterwards
  // shows the export wrote nothing beyond the capacity.
  unsigned short guard[4] = {0, 0, 0, 0xBEEF};
  EXPECT_EQ(PumpingUnit_GetUnitsForManufacturer(0, few, 3), 3);
  // A truncated list is the prefix of the full list, in the same order.
  EXPECT_EQ(std::vector<unsigned short>(few, few + 3), std::vector<unsigned short>(all.begin(), all.begin() + 3));
  EXPECT_EQ(PumpingUnit_GetUnitsForManufacturer(0, guard, 3), 3);
  EXPECT_EQ(guard[3], 0xBEEF);
  EXPECT_EQ(PumpingUnit_GetUnitsForManufacturer(0, few, 0), 0);
  // Both 64 and 255 are past the last manufacturer, so they yield 0 ids rather than an error.
  EXPECT_EQ(PumpingUnit_GetUnitsForManufacturer(64, few, 3), 0);
  EXPECT_EQ(PumpingUnit_GetUnitsForManufacturer(255, few, 3), 0);
  // Manufacturer 1 is valid, so the null buffer alone makes this call return 0 and log the error
  // checked next.
  EXPECT_EQ(PumpingUnit_GetUnitsForManufacturer(1, nullptr, 3), 0);
  EXPECT_EQ(log.last(), "FFI Error: null pointer");
}

TEST(PumpingUnitCatalogue, NullRecordsAndHoleNumbers) {
  // A null record makes every accessor answer 0; none of them fails or logs.
  EXPECT_EQ(PumpingUnit_GetCrankHoles(nullptr), 0);
  EXPECT_EQ(PumpingUnit_GetUnitIDIdx(nullptr), 0);
  EXPECT_EQ(PumpingUnit_GetManufIDIdx(nullptr), 0);
  EXPECT_EQ(PumpingUnit_GetAPIDesignationIdx(nullptr), 0);
  EXPECT_EQ(PumpingUnit_GetUnitNameIdx(nullptr), 0);
  EXPECT_EQ(PumpingUnit_GetOtherInfoIdx(nullptr), 0);
  EXPECT_EQ(PumpingUnit_GetStroke(nullptr, 1), 0.0f);
  EXPECT_EQ(PumpingUnit_GetR(nullptr, 1), 0.0f);
  // The order must follow the record's float fields starting at A, because the loop below compares
  // floats[k] with raw[k].
  float (*const floats[])(const PumpingUnit_t*) = {
      PumpingUnit_GetA, PumpingUnit_GetC, PumpingUnit_GetI, PumpingUnit_GetK, PumpingUnit_GetP,
      PumpingUnit_GetM, PumpingUnit_GetS, PumpingUnit_GetV0, PumpingUnit_GetDrumDiamRatio,
      PumpingUnit_GetSprocketRadius, PumpingUnit_GetSprocketDistance, PumpingUnit_GetUnbalance,
      PumpingUnit_GetTau, PumpingUnit_GetStructRating, PumpingUnit_GetGearboxRating,
      PumpingUnit_GetMaxStroke, PumpingUnit_GetArtInertia};
  for (auto get : floats) EXPECT_EQ(get(nullptr), 0.0f);

  const PumpingUnit_t* u = PumpingUnit_GetByID(0);
  // Hole numbers outside 1..5 give 0, whether the number is too small, too large or negative.
  for (int hole : {0, 6, -1, 1000}) {
    EXPECT_EQ(PumpingUnit_GetStroke(u, hole), 0.0f) << hole;
    EXPECT_EQ(PumpingUnit_GetR(u, hole), 0.0f) << hole;
  }
  // Each float getter reads its own field: the record's 17 floats in order.
  const float* raw = &u->A;
  // Walking from &u->A treats the 17 floats as contiguous and in declaration order.
  for (size_t k = 0; k < sizeof floats / sizeof floats[0]; ++k) EXPECT_EQ(floats[k](u), raw[k]) << k;
  EXPECT_EQ(PumpingUnit_GetUnitIDIdx(u), u->unitIdIndex);
  EXPECT_EQ(PumpingUnit_GetAPIDesignationIdx(u), u->apiDesignationIndex);
  EXPECT_EQ(PumpingUnit_GetUnitNameIdx(u), u->unitNameIndex);
  EXPECT_EQ(PumpingUnit_GetOtherInfoIdx(u), u->otherInfoIndex);
}

TEST(PumpingUnitCatalogue, RecordsAreWellFormed) {
  for (unsigned id = 0; id < kUnits; ++id) {
    const PumpingUnit_t* u = PumpingUnit_GetByID(static_cast<unsigned short>(id));
    SCOPED_TRACE(id);
    // Each index bound equals its table's count in kTables.
    ASSERT_LT(u->unitIdIndex, 3273);
    ASSERT_LT(u->manufacturerIndex, kMakers);
    ASSERT_LT(u->apiDesignationIndex, 785);
    ASSERT_LT(u->unitNameIndex, 2274);
    ASSERT_LT(u->otherInfoIndex, 138);
    // The record has 5 hole slots, and every unit uses at least one of them.
    ASSERT_GE(u->crankHoles, 1);
    ASSERT_LE(u->crankHoles, 5);
    EXPECT_EQ(u->pad0, 0);
    for (int h = 0; h < 5; ++h) {
      // Used holes hold positive strokes that strictly decrease, as in record 0 with 192 then 170.
      // Unused holes hold 0 in both stroke and crank radius.
      if (h < u->crankHoles) {
        EXPECT_GT(u->holeStroke[h], 0.0f);
        if (h > 0) {
          EXPECT_LT(u->holeStroke[h], u->holeStroke[h - 1]);
        }
      } else {
        EXPECT_EQ(u->holeStroke[h], 0.0f);
        EXPECT_EQ(u->holeCrankRadius[h], 0.0f);
      }
    }
    EXPECT_EQ(u->holeStroke[0], u->MaxStroke);
    EXPECT_GT(u->StructRating, 0.0f);
  }
}

TEST(PumpingUnitCatalogue, EveryTextIsUsedAndFitsItsSlot) {
  // Every text index is used by some unit, and each designation starts with
  // the unit type letter.
  std::vector<std::set<unsigned>> used(5);
  // Collects every text index that any unit references, one set per table.
  for (unsigned id = 0; id < kUnits; ++id) {
    const PumpingUnit_t* u = PumpingUnit_GetByID(static_cast<unsigned short>(id));
    used[0].insert(u->unitIdIndex);
    used[1].insert(u->manufacturerIndex);
    used[2].insert(u->apiDesignationIndex);
    used[3].insert(u->unitNameIndex);
    used[4].insert(u->otherInfoIndex);
    const std::string des = PumpingUnit_GetAPIDesignation(u->apiDesignationIndex);
    ASSERT_GE(des.size(), 2u);
    // A designation starts with one of the letters C, R, M, A, X or H, followed by '-'.
    EXPECT_NE(std::string("CRMAXH").find(des[0]), std::string::npos) << des;
    EXPECT_EQ(des[1], '-') << des;
  }
  for (int t = 0; t < 5; ++t) {
    const Table& tab = kTables[t];
    SCOPED_TRACE(tab.name);
    // The set of indices in use having the table's full count means no text sits unreferenced.
    EXPECT_EQ(used[t].size(), tab.count);
    std::set<std::string> texts;
    bool someFill = false;
    for (unsigned i = 0; i < tab.count; ++i) {
      const std::string s = tab.get(i);
      EXPECT_FALSE(s.empty()) << i;
      EXPECT_LE(s.size(), tab.width) << i;
      // Only printable ASCII is allowed, from 32 (space) to 126.
      for (char c : s) EXPECT_TRUE(c >= 32 && c <= 126) << i;
      texts.insert(s);
      // At least one text exactly filling its slot shows the stated width is tight. This is not
      // required of API designations.
      someFill = someFill || s.size() == tab.width;
    }
    // The set having as many entries as the table shows no two indices share a text.
    EXPECT_EQ(texts.size(), tab.count) << "texts repeat";
    if (t != 2) {
      EXPECT_TRUE(someFill) << "no text fills its slot";
    }
    // Past the end: an empty text.
    EXPECT_STREQ(tab.get(tab.count), "");
  }
  // These are the out-of-range extremes for the two narrowed index types.
  EXPECT_STREQ(PumpingUnit_GetManufacturer(255), "");
  EXPECT_STREQ(PumpingUnit_GetUnitID(65535), "");
}

// Text getters return the same per-thread buffer every time, so a returned pointer is valid only
// until the next text call on that thread.
TEST(PumpingUnitCatalogue, TextsShareOneBufferPerThread) {
  const char* first = PumpingUnit_GetManufacturer(0);
  const std::string firstText = first;
  const char* second = PumpingUnit_GetManufacturer(1);
  EXPECT_EQ(first, second);
  // The first pointer now reads manufacturer 1's text.
  EXPECT_NE(std::string(first), firstText);  // the first text is gone
  EXPECT_EQ(std::string(first), std::string(PumpingUnit_GetManufacturer(1)));
}

// A receiver runs on the host's thread, inside the call that logged; its
// text calls there use a buffer of their own, so the text the host holds
// from before that call is still its own afterwards.
void textCallingReceiver(const char*) {
  // These calls run inside the host's ParseDesignFile call, on the same thread.
  const char* mine = PumpingUnit_GetManufacturer(5);
  EXPECT_STREQ(mine, PumpingUnit_GetManufacturer(5));
  PumpingUnit_GetUnitName(7);
}

TEST(PumpingUnitCatalogue, AReceiversTextLeavesTheHostsAlone) {
  const char* held = PumpingUnit_GetManufacturer(0);
  const std::string heldText = held;
  ASSERT_NE(heldText, PumpingUnit_GetManufacturer(5)) << "the test needs two different texts";
  // The ASSERT above replaced the buffer's contents with manufacturer 5, so `held` is fetched
  // again before the parse.
  held = PumpingUnit_GetManufacturer(0);
  vorn_opaque* h = CreateVornObj();
  // The receiver must be installed before the parse so that its logging triggers it, and reset
  // before the object is deleted.
  SetLoggingCallback(textCallingReceiver);
  EXPECT_EQ(ParseDesignFile(h, VORN_SOURCE_DIR "/examples/sample_well.vorn"), 1);  // logs on this thread
  SetLoggingCallback(nullptr);
  DeleteVornObj(h);
  EXPECT_EQ(std::string(held), heldText) << "a receiver's text call replaced the host's text";
}

TEST(PumpingUnitCatalogue, FullSlotTextEndsRightAfterItself) {
  // A long note first, then a unit name that fills its 48 bytes: the name must
  // not pick up the note's tail from the shared buffer.
  unsigned longNote = 0, fullName = 0;
  size_t noteLen = 0;
  // Finds the longest other-info text among the 138.
  for (unsigned i = 0; i < 138; ++i) {
    const size_t n = std::strlen(PumpingUnit_GetOtherInfo(static_cast<unsigned short>(i)));
    if (n > noteLen) noteLen = n, longNote = i;
  }
  bool found = false;
  // Finds the first unit name exactly 48 bytes long, the full width of its slot.
  for (unsigned i = 0; i < 2274 && !found; ++i)
    if (std::strlen(PumpingUnit_GetUnitName(static_cast<unsigned short>(i))) == 48) fullName = i, found = true;
  ASSERT_TRUE(found);
  // The note must be longer than the name, so that its bytes would lie past the name's end in the
  // shared buffer.
  ASSERT_GT(noteLen, 48u);
  const std::string alone = PumpingUnit_GetUnitName(static_cast<unsigned short>(fullName));
  PumpingUnit_GetOtherInfo(static_cast<unsigned short>(longNote));
  EXPECT_EQ(std::string(PumpingUnit_GetUnitName(static_cast<unsigned short>(fullName))), alone);
  EXPECT_EQ(alone.size(), 48u);
}

TEST(PumpingUnitCatalogueThreads, EachThreadHasItsOwnTextBuffer) {
  // Thread A reads a text and waits while thread B reads another; A's text
  // must still be intact, and the two buffers must differ.
  std::mutex mu;
  std::condition_variable cv;
  // `stage` steps 0 to 1 once A has read its text, then 1 to 2 once B has read its own. It is
  // guarded by `mu`, and both waits re-check it.
  int stage = 0;
  const char* pa = nullptr;
  const char* pb = nullptr;
  std::string aBefore, aAfter, bText;
  std::thread a([&] {
    pa = PumpingUnit_GetManufacturer(3);
    aBefore = pa;
    // A reads before locking; B cannot read until stage 1, so B's call always comes after A's.
    std::unique_lock<std::mutex> lock(mu);
    stage = 1;
    cv.notify_all();
    cv.wait(lock, [&] { return stage == 2; });
    // Read after B's text call; an unchanged value shows that B's call did not touch A's buffer.
    aAfter = pa;
  });
  std::thread b([&] {
    std::unique_lock<std::mutex> lock(mu);
    cv.wait(lock, [&] { return stage == 1; });
    pb = PumpingUnit_GetUnitName(7);
    bText = pb;
    stage = 2;
    cv.notify_all();
  });
  a.join();
  b.join();
  EXPECT_NE(pa, pb);
  EXPECT_EQ(aAfter, aBefore);
  // The main thread's own call must give the same text that thread A saw.
  EXPECT_EQ(aBefore, std::string(PumpingUnit_GetManufacturer(3)));
  EXPECT_EQ(bText, std::string(PumpingUnit_GetUnitName(7)));
}

TEST(PumpingUnitCatalogueThreads, ManyThreadsReadTheSameTexts) {
  std::vector<std::string> expected;
  // Reference texts are taken on the main thread before any worker starts.
  for (unsigned i = 0; i < 200; ++i) expected.push_back(PumpingUnit_GetUnitID(static_cast<unsigned short>(i)));
  std::vector<std::thread> threads;
  // Each worker increments only its own slot, so no lock is needed; the joins make the counts
  // visible.
  std::vector<int> mismatches(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 50; ++round)
        for (unsigned i = 0; i < 200; ++i)
          if (expected[i] != PumpingUnit_GetUnitID(static_cast<unsigned short>(i))) ++mismatches[t];
    });
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(mismatches[t], 0);
}
