// Global operator new replaced by one that fails on request, for the test
// program that runs exports while memory "runs out". The switch is per
// thread: the allocations of the calling thread are counted from arming on,
// and the one numbered `after` (0 is the next one) throws std::bad_alloc,
// as do, in the `everyLater` mode, all that follow until it is disarmed.
#pragma once

#include <cstddef>

namespace failingnew {

void arm(long after, bool everyLater);
void disarm();
// Allocations seen since the last arm() (counting also the failed ones).
long seen();
// Whether an allocation was refused since the last arm().
bool refused();

}  // namespace failingnew
