// Conversion between the length units a drawing or an image can be in, by the
// names the drawing-units codes carry ("Inch", "Millimeter", "Parsec" ...).
// Names compare without regard to case and may take a plural "s".
#pragma once

#include <string>

namespace host {

// RTNORM with *out = value in `to` units; RTERROR when a name is unknown
// (*out untouched).
int cvUnit(double value, const std::string &from, const std::string &to, double *out);

// The unit name of a drawing-units code (1 to 20); "Inch" for any other.
const char *unitName(int insUnits);

} // namespace host
