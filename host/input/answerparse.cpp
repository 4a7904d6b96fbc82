// Numbers and points as a user types them.
#include "host/input/answerparse.h"

#include <charconv>
#include <cmath>
#include <numbers>
#include <vector>

namespace host {

// Turns typed text into numbers and points, with an empty optional for text that does not parse.
// Points are cut into pieces that each go through the number parser, so its rules hold for
// coordinates, distances and angles alike. Whole numbers and angle folding stand on their own, and
// no state is shared.
std::optional<double> parseNumber(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  // from_chars would also take "inf" and "nan"; a user's number starts with
  // a digit, a point or a sign.
  const char first = text.front() == '-' && text.size() > 1 ? text[1] : text.front();
  if (!(first == '.' || (first >= '0' && first <= '9'))) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up, so "12abc" is refused, and so is "1e999", which overflows.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// `outOfRange`, which may be null, separates a whole number that does not fit from text that is
// not one: "40000" sets it, "4.5" does not.
std::optional<int> parseShort(std::string_view text, bool *outOfRange) {
  if (outOfRange) *outOfRange = false;
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Comes before the range test; from_chars passes over all digits even on overflow, so a number
  // too long for long long still gets there.
  if (end != text.data() + text.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range || (ec == std::errc() && (value < -32768 || value > 32767))) {
    if (outOfRange) *outOfRange = true;
    return std::nullopt;
  }
  if (ec != std::errc()) return std::nullopt;
  return static_cast<int>(value);
}

double normalizeAngle(double radians) {
  const double turn = 2 * std::numbers::pi;
  double a = std::fmod(radians, turn);
  if (a < 0) a += turn;
  // Adding a turn to a tiny negative such as -1e-20 rounds to the turn itself, which would break
  // the range of 0 up to but not including 2 pi.
  return a >= turn ? 0.0 : a;
}

std::optional<Point3d> parsePointText(std::string_view text, Point3d ref) {
  bool relative = false;
  if (!text.empty() && text.front() == '@') {
    relative = true;
    text.remove_prefix(1);
    if (text.empty()) return ref;
  }
  // With a reference of (10, 5, 0), "@3,4" gives (13, 9, 0) and "3,4" gives (3, 4, 0).
  const Point3d origin = relative ? ref : Point3d{};
  const std::size_t lt = text.find('<');
  if (lt != std::string_view::npos) {
    const auto d = parseNumber(text.substr(0, lt));
    const auto a = parseNumber(text.substr(lt + 1));
    if (!d || !a) return std::nullopt;
    // Typed in degrees: "@10<90" from (1, 1, 0) lands at about (1, 11, 0).
    const double r = *a * std::numbers::pi / 180;
    return Point3d{origin.x + *d * std::cos(r), origin.y + *d * std::sin(r), origin.z};
  }
  std::vector<double> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    const auto v = parseNumber(text.substr(start, comma == std::string_view::npos ? text.npos : comma - start));
    // An empty piece, as in "1,,2" or after a last comma, fails as a number; a fourth coordinate
    // is refused by the count.
    if (!v || parts.size() == 3) return std::nullopt;
    parts.push_back(*v);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (parts.size() < 2) return std::nullopt;
  return Point3d{origin.x + parts[0], origin.y + parts[1], origin.z + (parts.size() == 3 ? parts[2] : 0.0)};
}

} // namespace host
