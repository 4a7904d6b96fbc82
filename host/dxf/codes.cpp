// Group-code ranges of the ASCII format, as the file format defines them.
#include "host/dxf/codes.h"

namespace host::dxf {

// Finds the value type of a group code by testing upper bounds in ascending order, so each range
// test covers only the codes that the tests above let through. Single codes inside a range must
// therefore be tested before it: 5 is caught as a handle before the strings up to 9. Negative
// codes and those above 1071 are Invalid.
ValueKind kindOf(int code) {
  if (code < 0) return ValueKind::Invalid;
  if (code <= 4) return ValueKind::String;
  if (code == 5) return ValueKind::Handle;
  if (code <= 9) return ValueKind::String;
  if (code <= 59) return ValueKind::Real;
  if (code <= 79) return ValueKind::Int16;
  if (code <= 89) return ValueKind::Invalid;
  if (code <= 99) return ValueKind::Int32;
  if (code == 100 || code == 101 || code == 102) return ValueKind::String;
  if (code == 105) return ValueKind::Handle;
  // Catches what the exact tests above leave over: 105 has already returned Handle, while 103 and
  // 104 end here as Invalid.
  if (code <= 109) return ValueKind::Invalid;
  if (code <= 149) return ValueKind::Real;
  if (code <= 159) return ValueKind::Invalid;
  if (code <= 169) return ValueKind::Int64;
  if (code <= 179) return ValueKind::Int16;
  if (code <= 209) return ValueKind::Invalid;
  if (code <= 239) return ValueKind::Real;
  if (code <= 269) return ValueKind::Invalid;
  if (code <= 289) return ValueKind::Int16;
  if (code <= 299) return ValueKind::Bool;
  if (code <= 309) return ValueKind::String;
  if (code <= 319) return ValueKind::Binary;
  if (code <= 369) return ValueKind::Handle;
  if (code <= 389) return ValueKind::Int16;
  if (code <= 399) return ValueKind::Handle;
  if (code <= 409) return ValueKind::Int16;
  if (code <= 419) return ValueKind::String;
  if (code <= 429) return ValueKind::Int32;
  if (code <= 439) return ValueKind::String;
  if (code <= 459) return ValueKind::Int32;
  if (code <= 469) return ValueKind::Real;
  if (code <= 479) return ValueKind::String;
  if (code <= 481) return ValueKind::Handle;
  if (code == 999) return ValueKind::String;
  // Reaches 999 in its bound, but that code has already returned String, so this covers 482 to
  // 998.
  if (code <= 999) return ValueKind::Invalid;
  if (code <= 1003) return ValueKind::String;
  if (code == 1004) return ValueKind::Binary;
  if (code == 1005) return ValueKind::Handle;
  if (code <= 1009) return ValueKind::String;
  if (code <= 1059) return ValueKind::Real;
  if (code <= 1070) return ValueKind::Int16;
  if (code == 1071) return ValueKind::Int32;
  return ValueKind::Invalid;
}

} // namespace host::dxf
