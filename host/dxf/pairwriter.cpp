// Formatting of pairs.
#include "host/dxf/pairwriter.h"

#include "host/dxf/error.h"

#include <charconv>
#include <cmath>

namespace host::dxf {

// Formats group code and value pairs and appends them to the caller's string. Each value method
// writes its code through codeLine first and then one value line, so a pair takes two lines.
// Points are split into separate reals, and reals get their digits from realText, which turns 5
// into "5.0" but leaves "0.25" and "1e+20" alone.
std::string realText(double value) {
  char buf[40];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  std::string s(buf, ec == std::errc() ? end : buf);
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

void PairWriter::codeLine(int code) {
  char buf[16];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, code);
  (void)ec;
  const size_t n = static_cast<size_t>(end - buf);
  // Code 0 becomes two blanks and "0"; a code of three or more digits, such as 1001, gets no
  // padding.
  if (n < 3) out_.append(3 - n, ' ');
  out_.append(buf, n);
  out_ += '\n';
}

void PairWriter::text(int code, std::string_view value) {
  codeLine(code);
  out_.append(value);
  out_ += '\n';
}

void PairWriter::integer(int code, int64_t value) {
  codeLine(code);
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  (void)ec;
  // Integers sit right-aligned in six columns like the group codes.
  const size_t n = static_cast<size_t>(end - buf);
  if (n < 6) out_.append(6 - n, ' ');
  out_.append(buf, n);
  out_ += '\n';
}

void PairWriter::real(int code, double value) {
  // No reader takes NaN or infinity back; a drawing holding one is not saved.
  if (!std::isfinite(value))
    throw DxfError(0, "group code " + std::to_string(code) + " holds a value that is not a finite number");
  // Written after the finite check, so a refused value leaves no group code without its value in
  // the output.
  codeLine(code);
  out_ += realText(value);
  out_ += '\n';
}

void PairWriter::handle(int code, uint64_t value) {
  codeLine(code);
  char buf[20];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, 16);
  (void)ec;
  // to_chars gives lower-case digits; letters sort after the decimal digits in ASCII, so 255 ends
  // as "FF".
  for (char *c = buf; c != end; ++c)
    if (*c >= 'a') *c = static_cast<char>(*c - 'a' + 'A');
  out_.append(buf, end);
  out_ += '\n';
}

void PairWriter::point(int code, Point3d p) {
  real(code, p.x);
  real(code + 10, p.y);
  real(code + 20, p.z);
}

void PairWriter::point2d(int code, Point3d p) {
  real(code, p.x);
  real(code + 10, p.y);
}

} // namespace host::dxf
