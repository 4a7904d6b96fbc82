// Where the clean-up finds the small files it reads at run time: the current
// folder first (a file left there is the user's choice for this run), then the
// data folder installed beside the programs, then the repository's data/.
#pragma once

#include <filesystem>

// The path of the first existing regular file of that name, or an empty path.
std::filesystem::path scFindDataFile(const char* name);
