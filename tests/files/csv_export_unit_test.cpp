// CSV export of the cards, checked line by line: the header, predicted and
// measured columns side by side, empty cells where a side has no point, no
// arrays or nothing a run worked out, the number formats, and the failures
// to save.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "tests/files/design_file_fixtures.h"
#include "tests/log_capture.h"

namespace {

const char kHeader[] =
    "Predicted Surface Position,Predicted Surface Load,Predicted Pump Position,Predicted Pump Load,"
    "Predicted Chamber Pressure,Measured Surface Position,Measured Surface Load,Measured Pump Position,"
    "Measured Pump Load";

std::vector<std::string> lines(const std::string& path, bool* endsWithLf = nullptr) {
  const std::string text = readFile(path);
  if (endsWithLf) *endsWithLf = !text.empty() && text.back() == '\n';
  std::vector<std::string> out;
  std::istringstream is(text);
  for (std::string l; std::getline(is, l);) out.push_back(l);
  return out;
}

// A measured card of n points: position i in, load 1000 + i lb; its pump
// card filled by hand as a diagnostic run would.
void measuredCard(vorn& v, int n) {
  std::vector<double> p(n), l(n);
  for (int i = 0; i < n; ++i) {
    p[i] = i;
    l[i] = 1000.0 + i;
  }
  ASSERT_TRUE(v.LoadDyn(6.0, p.data(), l.data(), n));
  for (int i = 0; i < n; ++i) {
    v.measConfig.pumpPosition[i] = 0.5 * i;
    v.measConfig.pumpLoad[i] = -250.25 + i;
  }
  v.measConfig.resultsHeld = true;
}

// A predicted card of n points with arrays, as the implicit solver's run
// leaves it (the one that models the chamber pressure).
void predictedCard(vorn& v, int n) {
  v.predConfig.SetPointCount(n);
  ASSERT_EQ(v.predConfig.ClearAndReallocArrays(), 1);
  for (int i = 0; i < n; ++i) {
    v.predConfig.surfacePosition[i] = 12.5 + i;
    v.predConfig.surfaceLoad[i] = 3000.0 + i;
    v.predConfig.pumpPosition[i] = 1.0 / 3.0;
    v.predConfig.pumpLoad[i] = -1.005;
    v.predConfig.pumpChamberPressure[i] = 1234.567;
  }
  v.predConfig.chamberPressureComputed = true;
  v.predConfig.resultsHeld = true;
}

}  // namespace

TEST(CsvExport, MeasuredCardAloneLeavesThePredictedCellsEmpty) {
  vorn v;
  measuredCard(v, 400);
  ScratchFile out("meas.csv");
  LogCapture log;
  ASSERT_TRUE(v.WriteDesignFileCSV(out.c_str()));
  EXPECT_TRUE(log.contains("WriteDesignFileCSV " + out.path));
  bool lf = false;
  const std::vector<std::string> l = lines(out.path, &lf);
  EXPECT_TRUE(lf);
  ASSERT_EQ(l.size(), 401u);
  EXPECT_EQ(l[0], kHeader);
  EXPECT_EQ(l[1], ",,,,,0.000000,1000.00,0.000000,-250.25");
  EXPECT_EQ(l[2], ",,,,,1.000000,1001.00,0.500000,-249.25");
  EXPECT_EQ(l[400], ",,,,,399.000000,1399.00,199.500000,148.75");
}

TEST(CsvExport, LongerPredictedCardEndsInEmptyMeasuredCells) {
  vorn v;
  measuredCard(v, 400);
  predictedCard(v, 1000);  // after the card: loading it empties the prediction
  ScratchFile out("both.csv");
  ASSERT_TRUE(v.WriteDesignFileCSV(out.c_str()));
  const std::vector<std::string> l = lines(out.path);
  ASSERT_EQ(l.size(), 1001u);
  EXPECT_EQ(l[0], kHeader);
  // 12.5 in to six decimals, 3000 lb to two, 1/3 in and -1.005 lb rounded,
  // the chamber pressure to two decimals.
  EXPECT_EQ(l[1], "12.500000,3000.00,0.333333,-1.00,1234.57,0.000000,1000.00,0.000000,-250.25");
  EXPECT_EQ(l[400], "411.500000,3399.00,0.333333,-1.00,1234.57,399.000000,1399.00,199.500000,148.75");
  EXPECT_EQ(l[401], "412.500000,3400.00,0.333333,-1.00,1234.57,,,,");
  EXPECT_EQ(l[1000], "1011.500000,3999.00,0.333333,-1.00,1234.57,,,,");
  for (size_t i = 1; i < l.size(); ++i) ASSERT_EQ(std::count(l[i].begin(), l[i].end(), ','), 8) << i;
}

TEST(CsvExport, PointCountWithoutArraysAddsNoRows) {
  vorn v;
  measuredCard(v, 3);
  v.predConfig.SetPointCount(5);  // no arrays behind it
  v.predConfig.resultsHeld = true;
  ScratchFile out("noarrays.csv");
  ASSERT_TRUE(v.WriteDesignFileCSV(out.c_str()));
  const std::vector<std::string> l = lines(out.path);
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[1], ",,,,,0.000000,1000.00,0.000000,-250.25");
  EXPECT_EQ(l[3], ",,,,,2.000000,1002.00,1.000000,-248.25");
}

// What no run worked out for the current inputs is an empty cell, never a 0
// that reads as data: a measured card not diagnosed leaves its pump cells
// empty, a prediction whose solver modelled no chamber its chamber cell, and
// a prediction the object does not hold (a card resized since) its rows.
TEST(CsvExport, WhatNoRunWorkedOutIsLeftEmpty) {
  vorn v;
  measuredCard(v, 3);
  v.measConfig.resultsHeld = false;  // loaded, not diagnosed
  predictedCard(v, 4);
  v.predConfig.chamberPressureComputed = false;  // an explicit solver's card
  ScratchFile out("notworkedout.csv");
  ASSERT_TRUE(v.WriteDesignFileCSV(out.c_str()));
  std::vector<std::string> l = lines(out.path);
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(l[1], "12.500000,3000.00,0.333333,-1.00,,0.000000,1000.00,,");
  EXPECT_EQ(l[3], "14.500000,3002.00,0.333333,-1.00,,2.000000,1002.00,,");
  EXPECT_EQ(l[4], "15.500000,3003.00,0.333333,-1.00,,,,,");

  v.predConfig.resultsHeld = false;  // emptied, as a resized card leaves it
  ASSERT_TRUE(v.WriteDesignFileCSV(out.c_str()));
  l = lines(out.path);
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[1], ",,,,,0.000000,1000.00,,");
}

// A design without cards has no table to give: it fails and an earlier
// export at the path stays as it was.
TEST(CsvExport, NoPointsFailAndLeaveTheTargetAlone) {
  vorn v;
  ScratchFile out("empty.csv");
  {
    std::ofstream before(out.path);
    before << "old contents\n";
  }
  LogCapture log;
  EXPECT_FALSE(v.WriteDesignFileCSV(out.c_str()));
  EXPECT_TRUE(log.contains("No data available for CSV export"));
  std::ifstream in(out.path, std::ios::binary);
  const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, "old contents\n");
}

TEST(CsvExport, FileThatCannotBeSavedFailsWithALogLine) {
  vorn v;
  measuredCard(v, 400);
  {
    LogCapture log;
    EXPECT_FALSE(v.WriteDesignFileCSV("/nonexistent-dir/cards.csv"));
    EXPECT_TRUE(log.contains("Error opening CSV file for writing: /nonexistent-dir/cards.csv"));
  }
  {
    LogCapture log;
    // A device is no file to export into.
    EXPECT_FALSE(v.WriteDesignFileCSV("/dev/full"));
    EXPECT_EQ(log.last(), "Not written: /dev/full is not a regular file");
  }
}
