// Memory running out inside an export, the way a host sees it: the call fails
// with its failure value and a log line, the process goes on, the engine
// object stays usable and a refused setter changes nothing. This program
// replaces the global operator new with one that fails on request
// (tests/capi/failing_new.cpp); each case runs one export again and again,
// failing its first, second, ... allocation in turn, then failing every
// allocation from that point on.
//
// Documents of the own format are left out: the JSON library's tree may
// itself allocate while it is destroyed during the unwinding, which no frame
// can catch.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/capi/failing_new.h"
#include "tests/cloud/cloud_test_fixture.h"
#include "vorn.h"

namespace {

// The receiver keeps what it needs in fixed storage: it runs while
// allocations fail.
struct Lines {
  int count = 0;
  char first[2048] = {};
};
Lines g_lines;
void receive(const char* line) {
  if (g_lines.count++ == 0) std::snprintf(g_lines.first, sizeof g_lines.first, "%s", line);
}

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string sourcePath(const char* relative) { return std::string(VORN_SOURCE_DIR) + "/" + relative; }

void sampleWell(vorn_opaque* h) { ASSERT_EQ(ParseDesignFile(h, sourcePath("examples/sample_well.vorn").c_str()), 1); }
void noSetup(vorn_opaque*) {}

bool failedWithLine(vorn_opaque*, int result) { return result == 0 && g_lines.count > 0; }

// RunDesign returns 1 whenever it could look at the design; an analysis that
// ran out of memory shows as failed in the validation.
bool runFailedInValidation(vorn_opaque* h, int result) {
  if (result != 1 || g_lines.count == 0) return false;
  ValidationIssue_t issues[64];
  const int n = ValidateDesign(h, issues, 64);
  for (int i = 0; i < n; ++i)
    if (issues[i].severity == RunFailed) return true;
  return false;
}

struct Case {
  const char* name;
  std::function<void(vorn_opaque*)> setup;  // memory does not fail here
  std::function<int(vorn_opaque*)> call;    // the export's result, 1 for success where it has none
  std::function<bool(vorn_opaque*, int)> accepted = failedWithLine;
};

const std::string& rsdxPath() {
  static const std::string path = ::testing::TempDir() + "vorn_oom_" + std::to_string(::getpid()) + ".rsdx";
  return path;
}

std::vector<Case> cases() {
  static const std::string rodstar = fileText(sourcePath("tests/data/designs/rodstar/well.rsdx"));
  static const std::string srod = fileText(sourcePath("tests/data/designs/srod/well.inp"));
  static const std::string card = fileText(sourcePath("examples/sample_card.txt"));
  static std::string written;  // the Rodstar file as written with memory to spare
  return {
      {"CreateVornObj", noSetup,
       [](vorn_opaque*) {
         vorn_opaque* made = CreateVornObj();
         DeleteVornObj(made);
         return made ? 1 : 0;
       }},
      // The measured side's string is replaced whole or not at all.
      {"SetDiagTapers", sampleWell,
       [](vorn_opaque* h) {
         TaperBase_t t[2];
         for (int i = 0; i < 2; ++i) RodData_GetRodByIndex(0, &t[i], 0.875 - 0.125 * i);
         for (auto& s : t) s.length = 2000;
         return SetDiagTapers(h, t, 2, 1.0);
       },
       [](vorn_opaque* h, int result) { return failedWithLine(h, result) && GetDiagTaperCount(h) == 3; }},
      {"SetPredTubings", sampleWell,
       [](vorn_opaque* h) {
         TubingBase_t pipe{8000.0, 2.441, 2.875, 6.5, 6.5, 80000.0, 30.5e6, 490.0};
         return SetPredTubings(h, &pipe, 1);
       },
       [](vorn_opaque* h, int result) { return failedWithLine(h, result) && GetPredTubingCount(h) == 1; }},
      {"LoadDynFromFileContents", noSetup, [](vorn_opaque* h) { return LoadDynFromFileContents(h, card.c_str()); }},
      {"ParseDesignFileContents Rodstar", noSetup,
       [](vorn_opaque* h) { return ParseDesignFileContents(h, rodstar.c_str(), 'R'); }},
      {"ParseDesignFileContents Srod", noSetup,
       [](vorn_opaque* h) { return ParseDesignFileContents(h, srod.c_str(), 'S'); }},
      {"Reset", sampleWell,
       [](vorn_opaque* h) {
         Reset(h);
         return std::strcmp(GetDesignTitle(h), "New Design") == 0 ? 1 : 0;
       },
       // A reset that fails leaves the design as it was.
       [](vorn_opaque* h, int result) {
         return failedWithLine(h, result) && GetDiagTaperCount(h) == 3 && GetMeasuredDynoPointCount(h) > 0;
       }},
      {"RunDesign", sampleWell, [](vorn_opaque* h) { return RunDesign(h); }, runFailedInValidation},
      // Without memory for its write buffer the writer writes unbuffered.
      {"WriteDesignFile", sampleWell,
       [](vorn_opaque* h) { return WriteDesignFile(h, rsdxPath().c_str()); },
       [](vorn_opaque* h, int result) {
         if (written.empty()) {
           vorn_opaque* w = CreateVornObj();
           sampleWell(w);
           WriteDesignFile(w, rsdxPath().c_str());
           written = fileText(rsdxPath());
           DeleteVornObj(w);
         }
         return failedWithLine(h, result) || (result == 1 && fileText(rsdxPath()) == written);
       }},
  };
}

// Runs the case once with memory to spare to count its allocations, then once
// per allocation with that one (and, everyLater, all after it) failing.
void sweep(const Case& c, bool everyLater) {
  long allocations = 0;
  {
    vorn_opaque* h = CreateVornObj();
    c.setup(h);
    failingnew::arm(1L << 40, false);
    ASSERT_NE(c.call(h), 0) << c.name << " fails with memory to spare";
    failingnew::disarm();
    allocations = failingnew::seen();
    DeleteVornObj(h);
  }
  ASSERT_GT(allocations, 0) << c.name;
  for (long n = 0; n < allocations; ++n) {
    vorn_opaque* h = CreateVornObj();
    c.setup(h);
    g_lines = Lines{};
    failingnew::arm(n, everyLater);
    const int result = c.call(h);
    failingnew::disarm();
    // A call may allocate less than it did when counted (a write that
    // replaces a file): then nothing failed and it succeeds.
    if (!failingnew::refused()) EXPECT_NE(result, 0) << c.name << " allocation " << n;
    else EXPECT_TRUE(c.accepted(h, result)) << c.name << (everyLater ? ", every allocation from " : ", allocation ") << n
                                       << " failing: returned " << result << ", " << g_lines.count
                                       << " log lines, the first: " << g_lines.first;
    // Still a working object.
    EXPECT_EQ(SetDesignTitle(h, "after"), 1);
    EXPECT_STREQ(GetDesignTitle(h), "after");
    DeleteVornObj(h);
  }
}

class OutOfMemory : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { SetLoggingCallback(receive); }
  void TearDown() override {
    SetLoggingCallback(nullptr);
    std::remove(rsdxPath().c_str());
  }
};

TEST_P(OutOfMemory, EachAllocationOfAnExportFailingFailsTheCallWithALine) {
  for (const Case& c : cases()) sweep(c, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Modes, OutOfMemory, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "EveryLaterAllocationFails" : "OneAllocationFails";
                         });

// A design read that runs out of memory halfway ends as a refused read, on
// every allocation it makes: a design saved as new afterwards takes the
// identifier the service gives it at once, as it does when no read is in
// progress (a read still counted as in progress would keep it aside).
class OutOfMemoryDesignRead : public cloudtest::CloudFixture {};

TEST_F(OutOfMemoryDesignRead, EndsTheReplacementOnEveryWayOut) {
  static const std::string rodstar = fileText(sourcePath("tests/data/designs/rodstar/well.rsdx"));
  service.route("GET", "/account/api-keys/whoami", cloudtest::Answer::Json(200, {{"userId", "u-1"}, {"username", "k"}}));
  vorn_opaque* h = CreateVornObj();
  ASSERT_EQ(LoginWithApiKey(h, cloudtest::kApiKey.c_str()), 1);
  failingnew::arm(1L << 40, false);
  ASSERT_EQ(ParseDesignFileContents(h, rodstar.c_str(), 'R'), 1);
  failingnew::disarm();
  const long allocations = failingnew::seen();
  ASSERT_GT(allocations, 0);
  // Every allocation up to 400, then every seventh: each save is one exchange.
  long refusedReads = 0;
  for (long n = 0; n < allocations; n += n < 400 ? 1 : 7) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " of the read failing");
    failingnew::arm(n, false);
    const int read = ParseDesignFileContents(h, rodstar.c_str(), 'R');
    failingnew::disarm();
    if (read == 0) ++refusedReads;
    const std::string given = "d-" + std::to_string(n);
    service.route("POST", "/design/designs", cloudtest::Answer::Json(201, {{"designId", given}}));
    ASSERT_EQ(SaveCurrentDesign(h, false), 1);
    ASSERT_STREQ(GetDesignID(h), given.c_str()) << "the save's identifier was kept aside for a read that ended";
  }
  EXPECT_GT(refusedReads, 0);
  EXPECT_FALSE(log.contains("a design read in progress replaces the design"));
  DeleteVornObj(h);
}

}  // namespace
