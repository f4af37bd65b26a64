// Design documents made to blow up the reader's memory: MiB of empty
// objects, which the JSON library would turn into a tree some 40 times the
// file's size. The reader refuses them while parsing, with a log line, and
// the design stays as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/address_space_limit.h"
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
  expectExitsCleanlyUnderAddressLimit(400ull << 20, [&file] {
    vorn_opaque* h = CreateVornObj();
    const int loaded = ParseDesignFile(h, file.c_str());
    DeleteVornObj(h);
    return loaded == 0 ? 0 : 1;
  });
#endif
}

}  // namespace
