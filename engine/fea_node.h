// One node of an analysis configuration's finite-difference grid. The grid
// builder gives it its geometric, material and difference coefficients; the
// configuration only owns the array.
#pragma once

struct FiniteElementNode {};
