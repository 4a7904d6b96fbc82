// Code/value pairs written the way DXF files customarily look: the group
// code right-aligned in three columns, one value per line, reals in the
// shortest form that reads back to the same double.
#pragma once

#include "host/core/geom.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace host::dxf {

class PairWriter {
public:
  explicit PairWriter(std::string *out) : out_(*out) {}

  void text(int code, std::string_view value);
  void integer(int code, int64_t value);
  void real(int code, double value);
  void handle(int code, uint64_t value);
  // x, y and z under code, code + 10, code + 20.
  void point(int code, Point3d p);
  void point2d(int code, Point3d p);

private:
  void codeLine(int code);
  std::string &out_;
};

// The shortest decimal text that reads back as exactly value, with a decimal
// point so that it is plainly a real.
std::string realText(double value);

} // namespace host::dxf
