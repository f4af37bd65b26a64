// Storage of the intermediate cards. Rows are allocated one by one so that a
// long stroke on a deep grid never needs one huge block; an allocation that
// fails switches recording off instead of failing the run.
#include "engine/model/intermediate_cards.h"

#include <new>

#include "engine/logging.h"
#include "vorn.h"

int IntermediateCards::FreeCardArray(double** array) {
  if (!array) return 1;
  for (int32_t r = 0; r < rowCount; ++r) delete[] array[r];
  delete[] array;
  return 1;
}

int IntermediateCards::FreeIntermediateCards() {
  FreeCardArray(loads);
  FreeCardArray(positions);
  loads = nullptr;
  positions = nullptr;
  rowCount = 0;
  return 1;
}

double IntermediateCards::RecordingBytes(int nodes, int columns) {
  return (static_cast<double>(nodes) + 1.0) * static_cast<double>(columns) * 2.0 * sizeof(double);
}

int IntermediateCards::ReallocIntermediateCards(int nodes, int columns) {
  if (!enabled) return 1;
  const long long rows = static_cast<long long>(nodes) + 1;
  if (loads && positions && rowCount == rows && columnCount == columns) return 1;
  FreeIntermediateCards();
  // Checked before anything is allocated: on Linux an allocation far beyond
  // memory is granted and the process killed later, when the rows are filled.
  const double bytes = RecordingBytes(nodes, columns);
  if (bytes > VORN_MAX_CARD_RECORDING_BYTES) {
    Logme("Intermediate cards of %lld depths x %d points need %.0f MiB, more than the %.0f MiB budget; none recorded "
          "in this run",
          rows, columns, bytes / 1048576.0, VORN_MAX_CARD_RECORDING_BYTES / 1048576.0);
    return 0;
  }
  auto fail = [this] {
    Logme("Warning: IntermediateCards allocation failed");
    FreeIntermediateCards();
    enabled = false;
    return 0;
  };
  if (rows < 1 || rows > INT32_MAX || columns < 0) return fail();
  // Rows are counted as they are filled so a failure frees exactly what exists.
  loads = new (std::nothrow) double*[rows]();
  positions = new (std::nothrow) double*[rows]();
  if (!loads || !positions) {
    delete[] loads;
    delete[] positions;
    loads = positions = nullptr;
    return fail();
  }
  columnCount = columns;
  for (long long r = 0; r < rows; ++r) {
    rowCount = static_cast<int32_t>(r + 1);
    loads[r] = new (std::nothrow) double[columns]();
    positions[r] = new (std::nothrow) double[columns]();
    if (!loads[r] || !positions[r]) return fail();
  }
  return 1;
}
