// Names of table records, dictionary keys and system variables compare
// without regard to ASCII case, and are kept as they were given.
#pragma once

#include <string>
#include <string_view>

namespace host {

bool sameName(std::string_view a, std::string_view b);
std::string upperName(std::string_view name);

} // namespace host
