// Reading the text of one answer as a number, an integer or a point. Pure
// functions, so the table of accepted forms can be tested on its own.
#pragma once

#include "host/core/geom.h"

#include <optional>
#include <string_view>

namespace host {

// A finite decimal number ("12", "-0.5", "+3", ".25", "1e3"); nothing else.
std::optional<double> parseNumber(std::string_view text);

// An integer in the range of a 16-bit int. *outOfRange is set for an
// integer outside it, so the caller can say so.
std::optional<int> parseShort(std::string_view text, bool *outOfRange);

// "x,y", "x,y,z", "@dx,dy[,dz]", "@" (the reference point itself),
// "d<a" and "@d<a" (a in degrees, anticlockwise from the x axis). Relative
// forms are taken from ref; z defaults to 0 (absolute) or ref.z (relative).
std::optional<Point3d> parsePointText(std::string_view text, Point3d ref);

// Radians in [0, 2 pi).
double normalizeAngle(double radians);

} // namespace host
