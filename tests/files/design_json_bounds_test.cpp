// Design documents made to blow up the reader's memory: MiB of empty
// objects, which the JSON library would turn into a tree some 40 times the
// file's size. The reader refuses them while parsing, with a log line, and
// the design stays as it was.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <fstream>
#include <string>
#include <vector>

#include "tests/files/design_file_fixtures.h"
#include "tests/log_capture.h"
#include "vorn.h"

namespace {

class DesignJsonBounds : public ScratchDirTest {};

bool anyLineHas(const std::vector<std::string>& lines, const std::string& text) {
  for (const auto& l : lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

TEST_F(DesignJsonBounds, WideDocumentsAreRefusedWhileParsing) {
  struct Case {
    const char* name;
    std::string unit;
    size_t count;
    const char* line;
  };
  // Just below the 16 MiB a design file may have; and a smaller one whose
  // tree would pass the memory bound before the count of values.
  const std::vector<Case> cases = {
      {"16 MiB of empty objects", "{},", 5500000, "ParseDesignFileVorn: the document: more than 1000000 values"},
      {"600 KiB of empty arrays", "[],", 200000, "ParseDesignFileVorn: the document: would take more than"},
  };
  Engine e;
  const std::string sample = std::string(VORN_SOURCE_DIR) + "/examples/sample_well.vorn";
  ASSERT_EQ(ParseDesignFile(e, sample.c_str()), 1);
  LogCapture log;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = path("wide.vorn");
    {
      std::ofstream out(file, std::ios::binary);
      out << R"({"designtitle":"wide","x":[)";
      for (size_t i = 0; i < c.count; ++i) out << c.unit;
      out << "0]}";
    }
    log.take();
    EXPECT_EQ(ParseDesignFile(e, file.c_str()), 0);
    const auto lines = log.take();
    EXPECT_TRUE(anyLineHas(lines, c.line));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "A JSON error occurred");
    EXPECT_STREQ(GetDesignTitle(e), "Sample well 8000 ft, three tapers");
  }
}

// Under an address-space limit of 400 MB above what the process uses, the
// 16-MiB document of empty objects (a tree of some 630 MB, unbounded) is
// refused like any other: the call returns 0, the process does not abort.
// Sanitizers reserve address space of their own, so they skip it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VORN_NO_ADDRESS_LIMIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VORN_NO_ADDRESS_LIMIT 1
#endif
#endif

TEST_F(DesignJsonBounds, WideDocumentUnderAnAddressSpaceLimit) {
#ifdef VORN_NO_ADDRESS_LIMIT
  GTEST_SKIP() << "sanitizers reserve address space";
#else
  const std::string file = path("wide.vorn");
  {
    std::ofstream out(file, std::ios::binary);
    out << R"({"x":[)";
    for (int i = 0; i < 5500000; ++i) out << "{},";
    out << "0]}";
  }
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    long pages = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm || std::fscanf(statm, "%ld", &pages) != 1) _exit(3);
    std::fclose(statm);
    const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (400ull << 20);
    struct rlimit rl{limit, limit};
    if (setrlimit(RLIMIT_AS, &rl) != 0) _exit(4);
    SetLoggingCallback([](const char*) {});
    vorn_opaque* h = CreateVornObj();
    const int loaded = ParseDesignFile(h, file.c_str());
    DeleteVornObj(h);
    _exit(loaded == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

}  // namespace
