// The number of allocations the whole benchmark program has made so far,
// the library's included: a benchmark reads it around a run to show that a
// step loop or a solver allocates nothing once it has its rows. Counted by
// the replaced global operator new of allocation_count.cpp, which every
// benchmark program links once.
#pragma once

long long allocationCount();
