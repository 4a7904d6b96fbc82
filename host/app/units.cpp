// Length units by name, each as its length in metres.
#include "host/app/units.h"

#include <cctype>
#include <string_view>

#include "host/core/result.h"

namespace host {

namespace {

// Converts lengths by way of metres: both names are looked up in one constant table and the value
// is multiplied by the quotient of their lengths. A row's position is also its drawing-units code
// less one, which unitName relies on, so a row inserted in the middle would rename every later
// code.
struct Unit {
  const char *name;
  double metres;
};

// In drawing-units code order, 1 to 20.
constexpr Unit kUnits[] = {
    {"Inch", 0.0254},          {"Foot", 0.3048},         {"Mile", 1609.344},
    {"Millimeter", 0.001},     {"Centimeter", 0.01},     {"Meter", 1.0},
    {"Kilometer", 1000.0},     {"Microinch", 2.54e-8},   {"Mils", 2.54e-5},
    {"Yard", 0.9144},          {"Angstrom", 1e-10},      {"Nanometer", 1e-9},
    {"Micron", 1e-6},          {"Decimeter", 0.1},       {"Dekameter", 10.0},
    {"Hectometer", 100.0},     {"Gigameter", 1e9},       {"Astronomical", 1.495978707e11},
    {"LightYear", 9.4607304725808e15}, {"Parsec", 3.0856775814913673e16},
};

bool sameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The casts matter because tolower is undefined for negative char values.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

const Unit *find(std::string_view name) {
  for (const Unit &u : kUnits) {
    const std::string_view n = u.name;
    if (sameWord(name, n)) return &u;
    // A name one letter longer than the entry may end in s: "millimeters" has 11 letters against
    // 10 and matches without its last. The length test comes first, so back() is never called on
    // an empty name.
    if (name.size() == n.size() + 1 && (name.back() == 's' || name.back() == 'S') &&
        sameWord(name.substr(0, n.size()), n))
      return &u;
    // "Mils" is already plural; "Mil" names it too.
    if (n.back() == 's' && sameWord(name, n.substr(0, n.size() - 1))) return &u;
  }
  return nullptr;
}

} // namespace

int cvUnit(double value, const std::string &from, const std::string &to, double *out) {
  const Unit *a = find(from);
  const Unit *b = find(to);
  // All checks come before the write, so a failed call leaves *out alone. When both names lead to
  // the same row, the value is passed through without rounding.
  if (a == nullptr || b == nullptr || out == nullptr) return RTERROR;
  *out = a == b ? value : value * (a->metres / b->metres);
  return RTNORM;
}

const char *unitName(int insUnits) {
  if (insUnits < 1 || insUnits > 20) return "Inch";
  // Code 4 reads index 3, Millimeter.
  return kUnits[insUnits - 1].name;
}

} // namespace host
