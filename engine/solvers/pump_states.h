// The states of the pump chamber during a predictive run, stored as the
// predictive configuration's pumpState. The boundaries that move between them
// belong to the pump chamber (pump_state_machine.h).
#pragma once

#include <cstdint>

enum PumpStates : int32_t {
  Initial = 0,
  Loading = 1,
  Lifting = 2,
  Unloading = 3,
  Falling = 4,
};
