// CSV export of the cards: one row per card point, the predicted surface and
// pump cards and chamber pressure beside the measured surface and pump
// cards. Every point is written, without the output thinning of the card
// getters; a side without points, or without result arrays, leaves its cells
// empty. There is no reader: the export is for spreadsheets.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "files/fixed_text.h"
#include "engine/logging.h"

namespace {

constexpr const char kHeader[] =
    "Predicted Surface Position,Predicted Surface Load,Predicted Pump Position,Predicted Pump Load,"
    "Predicted Chamber Pressure,Measured Surface Position,Measured Surface Load,Measured Pump Position,"
    "Measured Pump Load\n";

// Positions in inches to a millionth, loads and pressures to a hundredth.
constexpr int kPositionDecimals = 6;
constexpr int kLoadDecimals = 2;

int rowsOf(const WaveConfig& c) { return std::max(c.pointCount, 0); }

}  // namespace

bool vorn::WriteDesignFileCSV(const char* path) {
  Logme("WriteDesignFileCSV %s", path ? path : "");
  if (!path) return false;
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "w"), &std::fclose);
  if (!file) {
    Logme("Error opening CSV file for writing: %s", path);
    return false;
  }
  const WaveConfig& pred = predConfig;
  const WaveConfig& meas = measConfig;
  const int predRows = pred.HasValidArrays() ? rowsOf(pred) : 0;
  const int measRows = meas.HasValidArrays() ? rowsOf(meas) : 0;
  const int rows = std::max(rowsOf(pred), rowsOf(meas));
  if (rows == 0) {
    Logme("No data available for CSV export");
    return false;
  }

  std::string line;
  line.reserve(256);
  bool written = std::fputs(kHeader, file.get()) >= 0;
  for (int i = 0; written && i < rows; ++i) {
    line.clear();
    if (i < predRows) {
      appendFixed(line, pred.surfacePosition[i], kPositionDecimals);
      line += ',';
      appendFixed(line, pred.surfaceLoad[i], kLoadDecimals);
      line += ',';
      appendFixed(line, pred.pumpPosition[i], kPositionDecimals);
      line += ',';
      appendFixed(line, pred.pumpLoad[i], kLoadDecimals);
      line += ',';
      appendFixed(line, pred.pumpChamberPressure[i], kLoadDecimals);
      line += ',';
    } else {
      line += ",,,,,";
    }
    if (i < measRows) {
      appendFixed(line, meas.surfacePosition[i], kPositionDecimals);
      line += ',';
      appendFixed(line, meas.surfaceLoad[i], kLoadDecimals);
      line += ',';
      appendFixed(line, meas.pumpPosition[i], kPositionDecimals);
      line += ',';
      appendFixed(line, meas.pumpLoad[i], kLoadDecimals);
    } else {
      line += ",,,";
    }
    line += '\n';
    written = std::fwrite(line.data(), 1, line.size(), file.get()) == line.size();
  }
  // A full disk shows only when the buffered rows are flushed on close.
  written = std::ferror(file.get()) == 0 && written;
  written = std::fclose(file.release()) == 0 && written;
  if (!written) {
    Logme("Error writing CSV file: %s", path);
    return false;
  }
  return true;
}
