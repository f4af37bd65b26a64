// Exports of the card results: per side the point count, surface and pump
// cards, pump colours, velocity and chamber pressure (plain and normalised),
// the predicted drag arrays and profile, the intermediate cards and the two
// card resizers. Output arrays are the caller's, sized by the count getters;
// no count is checked here.
#include "capi/export_frame.h"

extern "C" {

// Returns the engine's count, or 0 when the handle is null or an exception escapes; a caller
// cannot tell that 0 from an empty card, so 0 means size nothing.
int GetMeasuredDynoPointCount(vorn_opaque* h) {
  return exported(h, 0, [&](vorn& v) { return v.GetMeasuredDynoPointCount(); });
}

// Both arrays must be non-null or the engine is never reached; whatever it answers is collapsed to
// 1 or 0. The arrays are written in place, sized by the caller from GetMeasuredDynoPointCount.
int GetMeasuredDyno(vorn_opaque* h, double* position, double* load) {
  return exported(h, 0,
                  [&](vorn& v) { return requirePtrs(position, load) && v.GetMeasuredDyno(position, load) ? 1 : 0; });
}

// A null array and a false from the engine both give 0; only the null case writes the frame's
// "null pointer" line here.
int GetMeasuredPump(vorn_opaque* h, double* position, double* load) {
  return exported(h, 0,
                  [&](vorn& v) { return requirePtrs(position, load) && v.GetMeasuredPump(position, load) ? 1 : 0; });
}

// Colours go out as int32_t, whose width is fixed on every platform, unlike int.
int GetMeasuredPumpColors(vorn_opaque* h, int32_t* colors) {
  return exported(h, 0, [&](vorn& v) { return requirePtrs(colors) && v.GetMeasuredPumpColors(colors) ? 1 : 0; });
}

// Velocity and chamber pressure each come plain and normalised; the getters of a side differ only
// in the engine method they reach.
int GetMeasuredPumpVelocity(vorn_opaque* h, double* out) {
  return exported(h, 0, [&](vorn& v) { return requirePtrs(out) && v.GetMeasuredPumpVelocity(out) ? 1 : 0; });
}

int GetMeasuredPumpVelocityNormalized(vorn_opaque* h, double* out) {
  return exported(h, 0, [&](vorn& v) { return requirePtrs(out) && v.GetMeasuredPumpVelocityNormalized(out) ? 1 : 0; });
}

int GetMeasuredPumpChamberPressure(vorn_opaque* h, double* out) {
  return exported(h, 0, [&](vorn& v) { return requirePtrs(out) && v.GetMeasuredPumpChamberPressure(out) ? 1 : 0; });
}

int GetMeasuredPumpChamberPressureNormalized(vorn_opaque* h, double* out) {
  return exported(h, 0,
                  [&](vorn& v) { return requirePtrs(out) && v.GetMeasuredPumpChamberPressureNormalized(out) ? 1 : 0; });
}

// This count is the one SetUpscaledDynoPointCount below sets; read it again after a resize before
// sizing buffers.
int GetUpscaledDynoPointCount(vorn_opaque* h) {
  return exported(h, 0, [&](vorn& v) { return v.GetUpscaledDynoPointCount(); });
}

int GetUpscaledDyno(vorn_opaque* h, double* position, double* load) {
  return exported(h, 0,
                  [&](vorn& v) { return requirePtrs(position, load) && v.GetUpscaledDyno(position, load) ? 1 : 0; });
}

int GetUpscaledPump(vorn_opaque* h, double* position, double* load) {
  return exported(h, 0,
                  [&](vorn& v) { return requirePtrs(position, load) && v.GetUpscaledPump(position, load) ? 1 : 0; });
}

int GetUpscaledPumpColors(vorn_opaque* h, int32_t* colors) {
  return exported(h, 0, [&](vorn& v) { return requirePtrs(colors) && v.GetUpscaledPumpColors(colors) ? 1 : 0; });
}

int GetUpscaledPumpVelocity(vorn_opaque* h, double* out) {
  return exported(h, 0, [&](vorn& v) { return requirePtrs(out) && v.GetUpscaledPumpVelocity(out) ? 1 : 0; });
}

int GetUpscaledPumpVelocityNormalized(vorn_opaque* h, double* out) {
  return exported(h, 0, [&](vorn& v) { return requirePtrs(out) && v.GetUpscaledPumpVelocityNormalized(out) ? 1 : 0; });
}

int GetUpscaledPumpChamberPressure(vorn_opaque* h, double* out) {
  return exported(h, 0, [&](vorn& v) { return requirePtrs(out) && v.GetUpscaledPumpChamberPressure(out) ? 1 : 0; });
}

int GetUpscaledPumpChamberPressureNormalized(vorn_opaque* h, double* out) {
  return exported(h, 0,
                  [&](vorn& v) { return requirePtrs(out) && v.GetUpscaledPumpChamberPressureNormalized(out) ? 1 : 0; });
}

// The predicted side, whose count has its own setter at the end of this file.
int GetPredDynoPointCount(vorn_opaque* h) {
  return exported(h, 0, [&](vorn& v) { return v.GetPredDynoPointCount(); });
}

int GetPredDyno(vorn_opaque* h, double* position, double* load) {
  return exported(h, 0, [&](vorn& v) { return requirePtrs(position, load) && v.GetPredDyno(position, load) ? 1 : 0; });
}

int GetPredPump(vorn_opaque* h, double* position, double* load) {
  return exported(h, 0, [&](vorn& v) { return requirePtrs(position, load) && v.GetPredPump(position, load) ? 1 : 0; });
}

int GetPredPumpColors(vorn_opaque* h, int32_t* colors) {
  return exported(h, 0, [&](vorn& v) { return requirePtrs(colors) && v.GetPredPumpColors(colors) ? 1 : 0; });
}

int GetPredPumpVelocity(vorn_opaque* h, double* out) {
  return exported(h, 0, [&](vorn& v) { return requirePtrs(out) && v.GetPredPumpVelocity(out) ? 1 : 0; });
}

int GetPredPumpVelocityNormalized(vorn_opaque* h, double* out) {
  return exported(h, 0, [&](vorn& v) { return requirePtrs(out) && v.GetPredPumpVelocityNormalized(out) ? 1 : 0; });
}

int GetPredPumpChamberPressure(vorn_opaque* h, double* out) {
  return exported(h, 0, [&](vorn& v) { return requirePtrs(out) && v.GetPredPumpChamberPressure(out) ? 1 : 0; });
}

int GetPredPumpChamberPressureNormalized(vorn_opaque* h, double* out) {
  return exported(h, 0,
                  [&](vorn& v) { return requirePtrs(out) && v.GetPredPumpChamberPressureNormalized(out) ? 1 : 0; });
}

// The same getters once more for the Pfric side, each checking its pointers and nothing else
// before the engine call.
int GetPfricDynoPointCount(vorn_opaque* h) {
  return exported(h, 0, [&](vorn& v) { return v.GetPfricDynoPointCount(); });
}

int GetPfricDyno(vorn_opaque* h, double* position, double* load) {
  return exported(h, 0, [&](vorn& v) { return requirePtrs(position, load) && v.GetPfricDyno(position, load) ? 1 : 0; });
}

int GetPfricPump(vorn_opaque* h, double* position, double* load) {
  return exported(h, 0, [&](vorn& v) { return requirePtrs(position, load) && v.GetPfricPump(position, load) ? 1 : 0; });
}

int GetPfricPumpColors(vorn_opaque* h, int32_t* colors) {
  return exported(h, 0, [&](vorn& v) { return requirePtrs(colors) && v.GetPfricPumpColors(colors) ? 1 : 0; });
}

int GetPfricPumpVelocity(vorn_opaque* h, double* out) {
  return exported(h, 0, [&](vorn& v) { return requirePtrs(out) && v.GetPfricPumpVelocity(out) ? 1 : 0; });
}

int GetPfricPumpVelocityNormalized(vorn_opaque* h, double* out) {
  return exported(h, 0, [&](vorn& v) { return requirePtrs(out) && v.GetPfricPumpVelocityNormalized(out) ? 1 : 0; });
}

int GetPfricPumpChamberPressure(vorn_opaque* h, double* out) {
  return exported(h, 0, [&](vorn& v) { return requirePtrs(out) && v.GetPfricPumpChamberPressure(out) ? 1 : 0; });
}

int GetPfricPumpChamberPressureNormalized(vorn_opaque* h, double* out) {
  return exported(h, 0,
                  [&](vorn& v) { return requirePtrs(out) && v.GetPfricPumpChamberPressureNormalized(out) ? 1 : 0; });
}

// Drag forces have a count of their own, apart from the card point counts; neither drag getter
// below checks a length against it.
int GetPredDragForceCount(vorn_opaque* h) {
  return exported(h, 0, [&](vorn& v) { return v.GetPredDragForceCount(); });
}

int GetPredPumpDragForce(vorn_opaque* h, double* out) {
  return exported(h, 0, [&](vorn& v) { return requirePtrs(out) && v.GetPredPumpDragForce(out) ? 1 : 0; });
}

int GetPredRodDragForce(vorn_opaque* h, double* out) {
  return exported(h, 0, [&](vorn& v) { return requirePtrs(out) && v.GetPredRodDragForce(out) ? 1 : 0; });
}

int GetPredDragProfileCount(vorn_opaque* h) {
  return exported(h, 0, [&](vorn& v) { return v.GetPredDragProfileCount(); });
}

// Depth and drag are parallel arrays filled in one call; a null in either stops the call before
// the engine writes into the other.
int GetPredDragProfile(vorn_opaque* h, double* depth, double* drag) {
  return exported(h, 0, [&](vorn& v) { return requirePtrs(depth, drag) && v.GetPredDragProfile(depth, drag) ? 1 : 0; });
}

// Only the two buffers are checked here: row and type reach the engine as given, so any range test
// on them is the engine's.
int GetIntermediateCard(vorn_opaque* h, int row, int type, double* position, double* load) {
  return exported(h, 0, [&](vorn& v) {
    return requirePtrs(position, load) && v.GetIntermediateCard(row, type, position, load) ? 1 : 0;
  });
}

// Takes a column where the card takes a row; column and type pass through this frame unchecked.
int GetIntermediateTimeSlice(vorn_opaque* h, int column, int type, double* position, double* load) {
  return exported(h, 0, [&](vorn& v) {
    return requirePtrs(position, load) && v.GetIntermediateTimeSlice(column, type, position, load) ? 1 : 0;
  });
}

// Unlike the getters, a resizer changes the design, so it is refused from a receiver called during
// another call on this object, which may be using the cards being resized.
int SetUpscaledDynoPointCount(vorn_opaque* h, int n) {
  return exported(h, 0,
                  [&](vorn& v) {
                    // The count check runs first, so n = 0 or n above VORN_MAX_CARD_POINTS logs
                    // the count line and returns 0 even where the receiver rule would also refuse.
                    return requireCount(n, VORN_MAX_CARD_POINTS) && requireOutsideCallsOf(v, "SetUpscaledDynoPointCount")
                               ? v.SetUpscaledDynoPointCount(n)
                               : 0;
                  });
}

}  // extern "C"

// The one export with a decorated symbol name: a C host cannot reach it.
int SetPredDynoPointCount(vorn_opaque* h, int n) {
  // Same checks in the same order as the upscaled resizer, with its own name in the refusal line;
  // both pass the engine's return through rather than collapsing it to 1 or 0.
  return exported(h, 0,
                  [&](vorn& v) {
                    return requireCount(n, VORN_MAX_CARD_POINTS) && requireOutsideCallsOf(v, "SetPredDynoPointCount")
                               ? v.SetPredDynoPointCount(n)
                               : 0;
                  });
}
