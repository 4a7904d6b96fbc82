// The tile types the dialog language knows by itself, and the predefined
// prototypes (OK/Cancel rows, spacers, the error line) that every file may
// use. The prototypes are written in DCL and parsed like any file.
#pragma once

#include <string_view>

namespace host {

bool isDclBuiltinType(std::string_view type);
bool isDclClusterType(std::string_view type);
bool isDclRadioCluster(std::string_view type);

extern const char* const kDclBaseText;

} // namespace host
