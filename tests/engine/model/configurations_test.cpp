// The analysis-configuration exports through the built library.
#include <gtest/gtest.h>

#include "tests/log_capture.h"
#include "vorn.h"

TEST(IntermediateCardSwitch, TakesTheFrameChecks) {
  LogCapture log;
  // A null handle makes the call return 0 and log the FFI error line, the check every export
  // applies first.
  EXPECT_EQ(SetSaveIntermediateCards(nullptr, true, true), 0);
  EXPECT_EQ(log.last(), "FFI Error: null handle");
  Engine e;
  // On a live engine, either flag set on its own is accepted and returns 1.
  EXPECT_EQ(SetSaveIntermediateCards(e, true, false), 1);
  EXPECT_EQ(SetSaveIntermediateCards(e, false, true), 1);
}
