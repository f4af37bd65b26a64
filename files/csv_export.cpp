// CSV export of the cards: one row per card point, the predicted surface and
// pump cards and chamber pressure beside the measured surface and pump
// cards. Every point is written, without the output thinning of the card
// getters. A cell holds a number only where the card getters would hand it
// out: what no run worked out (a prediction not run, failed or emptied by a
// new card, a measured card not diagnosed, a chamber pressure no solver
// modelled) is an empty cell, never a 0 that would read as data. The table
// replaces an earlier file only once it is written whole, and a design
// without cards replaces nothing. There is no reader: the
// export is for spreadsheets.
#include <algorithm>
#include <string>

#include "engine/engine.h"
#include "engine/logging.h"
#include "files/fixed_text.h"
#include "files/whole_file.h"

namespace {

constexpr const char kHeader[] =
    "Predicted Surface Position,Predicted Surface Load,Predicted Pump Position,Predicted Pump Load,"
    "Predicted Chamber Pressure,Measured Surface Position,Measured Surface Load,Measured Pump Position,"
    "Measured Pump Load\n";

// Positions in inches to a millionth, loads and pressures to a hundredth.
constexpr int kPositionDecimals = 6;
constexpr int kLoadDecimals = 2;

// Points of a card whose arrays exist; none otherwise.
int rowsOf(const WaveConfig& c) { return c.HasValidArrays() ? std::max(c.pointCount, 0) : 0; }

// Surface position and load, then pump position and load of point i (empty
// cells when the pump card is not held), without a separator after the last.
void appendCardPoint(std::string& line, const WaveConfig& c, int i, bool pumpHeld) {
  appendFixed(line, c.surfacePosition[i], kPositionDecimals);
  line += ',';
  appendFixed(line, c.surfaceLoad[i], kLoadDecimals);
  line += ',';
  if (!pumpHeld) {
    line += ',';
    return;
  }
  appendFixed(line, c.pumpPosition[i], kPositionDecimals);
  line += ',';
  appendFixed(line, c.pumpLoad[i], kLoadDecimals);
}

}  // namespace

bool vorn::WriteDesignFileCSV(const char* path) {
  Logme("WriteDesignFileCSV %s", path ? path : "");
  if (!path) return false;
  static constexpr SaveMessages kMessages = {"Error opening CSV file for writing: %s",
                                             "Error writing CSV file: %s errno:%d"};
  const WaveConfig& pred = predConfig;
  const WaveConfig& meas = measConfig;
  // The predicted card is all results; the measured surface card is the
  // input, its pump card a result.
  const int predRows = pred.resultsHeld ? rowsOf(pred) : 0;
  const int measRows = rowsOf(meas);
  const bool chamberHeld = pred.chamberPressureComputed;
  const bool measPumpHeld = meas.resultsHeld;
  const int rows = std::max(predRows, measRows);
  // Checked before the file is touched: a table with nothing in it must not
  // replace one that a user exported before.
  if (rows == 0) {
    Logme("No data available for CSV export");
    return false;
  }
  AtomicFileWriter file(path, kMessages);
  if (!file.ok()) return false;

  std::string line;
  line.reserve(256);
  file.write(kHeader, sizeof kHeader - 1);
  for (int i = 0; file.ok() && i < rows; ++i) {
    line.clear();
    if (i < predRows) {
      appendCardPoint(line, pred, i, true);
      line += ',';
      if (chamberHeld) appendFixed(line, pred.pumpChamberPressure[i], kLoadDecimals);
      line += ',';
    } else {
      line += ",,,,,";
    }
    if (i < measRows)
      appendCardPoint(line, meas, i, measPumpHeld);
    else
      line += ",,,";
    line += '\n';
    file.write(line);
  }
  return file.commit();
}
