// Storage of the intermediate cards. Rows are allocated one by one so that a
// long stroke on a deep grid never needs one huge block; an allocation that
// fails switches recording off instead of failing the run.
#include "engine/model/intermediate_cards.h"

#include <new>

#include "engine/logging.h"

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

int IntermediateCards::ReallocIntermediateCards(int nodes, int columns) {
  if (!enabled) return 1;
  const long long rows = static_cast<long long>(nodes) + 1;
  if (loads && positions && rowCount == rows && columnCount == columns) return 1;
  FreeIntermediateCards();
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
