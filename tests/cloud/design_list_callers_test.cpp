// Whose count GetDesigns copies by. A host sizes its array by the count its
// own FetchDesigns gave; a receiver runs on the host's thread, inside
// whatever call logged its line, and may fetch a list of its own there. The
// host's copy is the list its own count described, whatever a receiver on
// the same thread or another thread fetched meanwhile; what a thread was
// told of goes with the thread when it ends, and nothing else pushes it out.
#include <malloc.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/cloud/cloud_test_fixture.h"
#include "tests/cloud/scripted_receivers.h"

using cloudtest::Answer;
using cloudtest::HostArray;
using cloudtest::kApiKey;
using cloudtest::listOf;
using receiverwindow::waitUntil;

namespace {

std::string sampleWellText() {
  std::ifstream in(std::string(VORN_SOURCE_DIR) + "/examples/sample_well.vorn");
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kPlainAllocator = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kPlainAllocator = false;
#else
constexpr bool kPlainAllocator = true;
#endif
#else
constexpr bool kPlainAllocator = true;
#endif

}  // namespace

class CloudDesignListCallers : public cloudtest::CloudFixture {
 protected:
  void SetUp() override {
    CloudFixture::SetUp();
    service.route("GET", "/account/api-keys/whoami", Answer::Json(200, {{"userId", "u-1"}, {"username", "k"}}));
  }
};

// The host counts one list; a receiver on the host's own thread, on a line
// of a later call, is told of another, and copies it into an array of its
// own size; the host then copies exactly the records its count described
// into its array, never the receiver's list. Cases: the receiver fetches
// during a design read or a run of the same object, or reads the count held
// (after another thread's fetch) during a call on another object; the list
// grows or shrinks.
TEST_F(CloudDesignListCallers, AReceiversListLeavesTheHostsCopyAlone) {
  enum class Outer { DesignRead, Run, CallOnOtherObject };
  struct Case {
    const char* name;
    Outer outer;
    bool receiverFetches;  // else it reads the count held: FetchDesigns(S, false)
    int hostCount, receiverCount;
  };
  const std::vector<Case> cases = {
      {"a fetch in a receiver of the host's design read, longer list", Outer::DesignRead, true, 3, 12},
      {"a fetch in a receiver of the host's design read, shorter list", Outer::DesignRead, true, 12, 3},
      {"a fetch in a receiver of the host's run", Outer::Run, true, 3, 12},
      {"the count held, read in a receiver of a call on another object", Outer::CallOnOtherObject, false, 3, 12},
      {"the count held, shorter list, in a receiver of a call on another object", Outer::CallOnOtherObject, false,
       12, 3},
  };
  const std::string well = sampleWellText();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine s, b;
    ASSERT_EQ(ParseDesignFileContents(s, well.c_str(), 'V'), 1);
    ASSERT_EQ(LoginWithApiKey(s, kApiKey.c_str()), 1);
    service.route("GET", "/design/designs", Answer::Json(200, listOf(c.hostCount)));
    const int counted = FetchDesigns(s, true);
    ASSERT_EQ(counted, c.hostCount);
    service.route("GET", "/design/designs", Answer::Json(200, listOf(c.receiverCount)));
    if (!c.receiverFetches) {
      // Another thread's fetch stores the list the receiver is told of.
      std::thread other([&] { EXPECT_EQ(FetchDesigns(s, true), c.receiverCount); });
      other.join();
    }
    const std::thread::id host = std::this_thread::get_id();
    std::atomic<bool> armed{true};
    std::atomic<int> receiverCounted{-2}, receiverCopied{-2};
    std::atomic<bool> receiverArrayWhole{false};
    {
      ScriptedReceivers receivers([&](int code, const std::string&) {
        if (code != -1 || std::this_thread::get_id() != host || !armed.exchange(false)) return;
        const int n = FetchDesigns(s, c.receiverFetches);
        receiverCounted = n;
        HostArray mine(n > 0 ? n : 0);
        receiverCopied = GetDesigns(s, mine.records.data());
        receiverArrayWhole = mine.guardIntact() && mine.holdsListOf(c.receiverCount);
      });
      switch (c.outer) {
        case Outer::DesignRead:
          EXPECT_EQ(ParseDesignFileContents(s, well.c_str(), 'V'), 1);
          break;
        case Outer::Run:
          EXPECT_EQ(RunDesign(s), 1);
          break;
        case Outer::CallOnOtherObject:
          EXPECT_EQ(ParseDesignFileContents(b, well.c_str(), 'V'), 1);
          break;
      }
    }
    ASSERT_FALSE(armed.load()) << "no receiver ran on the host's thread";
    EXPECT_EQ(receiverCounted.load(), c.receiverCount);
    EXPECT_EQ(receiverCopied.load(), 1);
    EXPECT_TRUE(receiverArrayWhole.load()) << "the receiver's copy is not the list its own count described";
    HostArray array(counted);
    EXPECT_EQ(GetDesigns(s, array.records.data()), 1);
    EXPECT_TRUE(array.guardIntact()) << "records written past the count the host was given";
    EXPECT_TRUE(array.holdsListOf(c.hostCount)) << "not the list the host's count described";
  }
}

// A thread that counted a list keeps it while any number of other threads
// fetch and end; the lists those threads were told of are let go as they
// end, not kept for ever.
TEST_F(CloudDesignListCallers, ThreadsThatEndLeaveTheLiveThreadsListsAndTakeTheirOwn) {
  Engine e;
  ASSERT_EQ(LoginWithApiKey(e, kApiKey.c_str()), 1);
  service.route("GET", "/design/designs", Answer::Json(200, listOf(3)));
  std::atomic<int> counted{-2};
  std::atomic<bool> told{false}, othersDone{false};
  std::thread keeper([&] {
    counted = FetchDesigns(e, true);
    told = true;
    waitUntil(othersDone);
    HostArray array(counted.load());
    EXPECT_EQ(GetDesigns(e, array.records.data()), 1) << "a live thread's list pushed out by threads that ended";
    EXPECT_TRUE(array.guardIntact());
    EXPECT_TRUE(array.holdsListOf(3));
  });
  waitUntil(told);
  ASSERT_EQ(counted.load(), 3);

  // Each short-lived thread is told of a list of 2,000 designs of its own
  // (about 0.5 MB each) and ends; kept, 100 of them would hold 50 MB.
  constexpr int kListLength = 2000, kThreads = 100;
  service.route("GET", "/design/designs", Answer::Json(200, listOf(kListLength)));
  const size_t inUseBefore = mallinfo2().uordblks;
  for (int i = 0; i < kThreads; ++i) {
    std::thread shortLived([&] { EXPECT_EQ(FetchDesigns(e, true), kListLength); });
    shortLived.join();
  }
  const size_t inUseAfter = mallinfo2().uordblks;
  othersDone = true;
  keeper.join();
  if (kPlainAllocator) {
    // One list is still held (the last fetch's), about 0.5 MB.
    EXPECT_LT(inUseAfter, inUseBefore + 8u * 1024 * 1024)
        << "the lists of threads that ended are still held: " << (inUseAfter - inUseBefore) / 1024 << " KiB more";
  }
}
