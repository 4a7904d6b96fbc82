// The one way a DXF read or write fails inside this folder: a reason and the
// line it concerns. The public calls catch it and hand back "FILE:LINE:
// reason", so no exception leaves the folder.
#pragma once

#include <stdexcept>
#include <string>

namespace host::dxf {

class DxfError : public std::runtime_error {
public:
  DxfError(int line, const std::string &reason) : std::runtime_error(reason), line_(line) {}
  int line() const { return line_; }

private:
  int line_; // 0 when the fault has no single line (a missing section)
};

// "FILE:LINE: reason", or "FILE: reason" without a line.
std::string formatError(const std::string &file, int line, const std::string &reason);

} // namespace host::dxf
