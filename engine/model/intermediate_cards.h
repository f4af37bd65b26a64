// The cards a solver records at every grid depth while it runs: one load and
// one position row per depth, all rows of one length. Recording is off until
// the host switches it on; the solver sizes the rows at the start of a run.
#pragma once

#include <cstdint>

struct IntermediateCards {
  IntermediateCards() = default;
  ~IntermediateCards() { FreeIntermediateCards(); }
  IntermediateCards(const IntermediateCards&) = delete;
  IntermediateCards& operator=(const IntermediateCards&) = delete;

  // Sizes the cards for `nodes` grid nodes (nodes + 1 rows) of `columns`
  // points each. Same sizes as held: kept, contents included. 1 on success
  // or when recording is off; 0 (recording switched off) when the rows
  // cannot be allocated; 0 with nothing held, recording left on for the next
  // run, when they would exceed VORN_MAX_CARD_RECORDING_BYTES.
  int ReallocIntermediateCards(int nodes, int columns);
  // Bytes the cards of `nodes` grid nodes and `columns` points take.
  static double RecordingBytes(int nodes, int columns);
  // Frees both card arrays; 1.
  int FreeIntermediateCards();
  // Frees the rowCount rows of one card array and the array itself; 1.
  int FreeCardArray(double** array);
  // Exchanges both card sets and their sizes (engine/state_swap.cpp).
  void SwapWith(IntermediateCards& other) noexcept;

  bool enabled = false;
  int32_t rowCount = 0;     // grid nodes + 1
  int32_t columnCount = 0;  // points per row
  double** loads = nullptr;
  double** positions = nullptr;
};
