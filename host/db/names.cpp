// Case-insensitive name comparison (ASCII only, as the file format's names).
#include "host/db/names.h"

namespace host {

static char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upperAscii(a[i]) != upperAscii(b[i])) return false;
  return true;
}

std::string upperName(std::string_view name) {
  std::string out(name);
  for (char &c : out) c = upperAscii(c);
  return out;
}

} // namespace host
