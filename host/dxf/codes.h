// The value type every DXF group code carries. A file is checked against this
// table pair by pair, so a value of the wrong form is refused where it stands
// instead of being misread later.
#pragma once

namespace host::dxf {

enum class ValueKind {
  Invalid, // no such group code
  String,
  Real,
  Int16,
  Int32,
  Int64,
  Bool,   // written as an integer, 0 or 1
  Handle, // hexadecimal object handle
  Binary, // hexadecimal bytes
};

ValueKind kindOf(int code);

} // namespace host::dxf
