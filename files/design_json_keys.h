// Member names of the own design document that its reader and its writer must
// agree on, kept in one table where one table can serve both: a name spelt
// differently on one side would drop the value from every round trip
// without either side noticing. Everything else of the document belongs to
// the reader and the writer themselves.
#pragma once

#include "vorn.h"

namespace designjson {

// The numbers of the pumping unit's "api" object; its rotation, type letter
// and reducer flag are of other kinds and are handled one by one.
struct PuNumber {
  const char* key;
  double PuApi_t::*field;
};

inline constexpr PuNumber kPuNumbers[] = {
    {"A", &PuApi_t::A},         {"P", &PuApi_t::P},
    {"C", &PuApi_t::C},         {"I", &PuApi_t::I},
    {"K", &PuApi_t::K},         {"R", &PuApi_t::R},
    {"Torque", &PuApi_t::torque}, {"Structure", &PuApi_t::structure},
    {"MaxStroke", &PuApi_t::maxStroke}, {"CBE", &PuApi_t::cbe},
    {"B", &PuApi_t::B},         {"Tau", &PuApi_t::tau},
    {"Cyl", &PuApi_t::cyl},     {"CylFactor", &PuApi_t::cylFactor},
    {"S", &PuApi_t::S},
};

}  // namespace designjson
