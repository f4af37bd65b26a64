// Engine objects on several threads, as a multi-well host drives them: one
// object per thread gives results bit for bit equal to one thread's, and
// two threads on one object through the calls that serialise on its run lock
// neither race nor see half a design. The suite also runs under
// ThreadSanitizer (suites named *Threads).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/log_capture.h"
#include "vorn.h"

namespace {

std::string examplePath(const char* name) { return std::string(VORN_SOURCE_DIR) + "/examples/" + name; }

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// Every number a host reads after a run of the sample well: the summary
// (less the wall time) and the measured, upscaled and predicted cards.
struct Outcome {
  std::vector<double> values;
  bool operator==(const Outcome& o) const {
    return values.size() == o.values.size() &&
           std::memcmp(values.data(), o.values.data(), values.size() * sizeof(double)) == 0;
  }
};

void appendPair(Outcome& out, int n, int (*get)(vorn_opaque*, double*, double*), vorn_opaque* h) {
  std::vector<double> a(static_cast<size_t>(n)), b(static_cast<size_t>(n));
  if (n > 0 && get(h, a.data(), b.data()) != 1) a.assign(1, NAN);
  out.values.insert(out.values.end(), a.begin(), a.end());
  out.values.insert(out.values.end(), b.begin(), b.end());
}

Outcome runSample() {
  Outcome out;
  vorn_opaque* h = CreateVornObj();
  if (!h || ParseDesignFile(h, examplePath("sample_well.vorn").c_str()) != 1 ||
      LoadDynFromFile(h, examplePath("sample_card.txt").c_str()) != 1 || RunDesign(h) != 1) {
    out.values.assign(1, NAN);
    DeleteVornObj(h);
    return out;
  }
  WaveResults_t r = GetWaveResults(h);
  r.runTimeMs = 0;
  const double* summary = &r.diag.weightInAir;
  out.values.assign(summary, summary + 2 * sizeof(WaveResult_t) / sizeof(double));
  appendPair(out, GetMeasuredDynoPointCount(h), GetMeasuredPump, h);
  appendPair(out, GetUpscaledDynoPointCount(h), GetUpscaledPump, h);
  appendPair(out, GetPredDynoPointCount(h), GetPredDyno, h);
  appendPair(out, GetPredDynoPointCount(h), GetPredPump, h);
  DeleteVornObj(h);
  return out;
}

}  // namespace

TEST(EngineThreads, OneObjectPerThreadGivesTheSameNumbersAsOneThread) {
  LogCapture log;
  const Outcome reference = runSample();
  ASSERT_GT(reference.values.size(), 1000u);
  ASSERT_TRUE(std::isfinite(reference.values[0]));
  constexpr int kThreads = 8;
  std::vector<Outcome> outcomes(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back([&, t] { outcomes[t] = runSample(); });
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(outcomes[t] == reference) << "thread " << t;
}

// One thread reads the design text and runs while the other loads cards,
// resizes them, writes the design in two formats, validates and resets: every
// call succeeds, and once both are done the object holds the sample well.
TEST(EngineThreads, TwoThreadsOnOneObjectThroughEverySerialisedCall) {
  LogCapture log;
  char dir[] = "/tmp/vorn-threads-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string design = readText(examplePath("sample_well.vorn"));
  const std::string card = readText(examplePath("sample_card.txt"));
  const std::string cardPath = examplePath("sample_card.txt");
  const std::string vornOut = std::string(dir) + "/out.vorn";
  const std::string qrodOut = std::string(dir) + "/out.qrd";
  const std::string qrodTemplate = std::string(VORN_TEST_DATA) + "/designs/qrod/user_template.qrd";
  ASSERT_FALSE(design.empty());
  ASSERT_FALSE(card.empty());
  std::vector<double> pos(300), load(300);
  for (int i = 0; i < 300; ++i) {
    pos[i] = 50.0 * (1.0 - std::cos(2.0 * M_PI * i / 300));
    load[i] = 15000.0 + 3000.0 * std::sin(2.0 * M_PI * i / 300);
  }

  Engine e;
  constexpr int kRounds = 12;
  int designFailures = 0, otherFailures = 0;
  std::thread reader([&] {
    for (int i = 0; i < kRounds; ++i) {
      designFailures += ParseDesignFileContents(e, design.c_str(), 'V') != 1;
      designFailures += RunDesign(e) != 1;
      ValidationIssue_t issues[32];
      designFailures += ValidateDesign(e, issues, 32) < 0;
      // A Reset of the other thread may come between the read and this.
      designFailures += !std::isfinite(GetWaveResults(e).diag.weightInAir);
    }
  });
  std::thread other([&] {
    for (int i = 0; i < kRounds; ++i) {
      if (i % 4 == 3) Reset(e);
      otherFailures += LoadDyn(e, pos.data(), load.data(), 300, 7.0) != 1;
      otherFailures += LoadDynFromFileContents(e, card.c_str()) != 1;
      otherFailures += LoadDynFromFile(e, cardPath.c_str()) != 1;
      otherFailures += SetUpscaledDynoPointCount(e, 200 + i) != 1;
      otherFailures += SetPredDynoPointCount(e, 300 + i) != 1;
      otherFailures += RunDesign(e) != 1;
      otherFailures += WriteDesignFile(e, vornOut.c_str()) != 1;
      otherFailures += WriteDesignFileWithTemplate(e, qrodOut.c_str(), qrodTemplate.c_str()) != 1;
    }
  });
  reader.join();
  other.join();
  EXPECT_EQ(designFailures, 0);
  EXPECT_EQ(otherFailures, 0);

  // The last design read and the last card loaded are the sample's: the
  // object runs like a fresh one given both.
  ASSERT_EQ(ParseDesignFileContents(e, design.c_str(), 'V'), 1);
  ASSERT_EQ(LoadDynFromFile(e, cardPath.c_str()), 1);
  ASSERT_EQ(RunDesign(e), 1);
  Engine fresh;
  ASSERT_EQ(ParseDesignFileContents(fresh, design.c_str(), 'V'), 1);
  ASSERT_EQ(LoadDynFromFile(fresh, cardPath.c_str()), 1);
  ASSERT_EQ(RunDesign(fresh), 1);
  WaveResults_t a = GetWaveResults(e), b = GetWaveResults(fresh);
  a.runTimeMs = b.runTimeMs = 0;
  EXPECT_EQ(std::memcmp(&a.diag, &b.diag, sizeof a.diag), 0);

  unlink(vornOut.c_str());
  unlink(qrodOut.c_str());
  rmdir(dir);
}
