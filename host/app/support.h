// Where the host finds its files and the user's: the support path (data/
// beside the program, the repository's data/, then the folders of
// KORVANE_SUPPORT_PATH, colon separated) and the user's documents folder.
#pragma once

#include <string>
#include <vector>

namespace host {

// The support folders in search order, the ones that exist only.
std::vector<std::string> supportPath(const std::string &programDir);

// Finds a file by name on the support path. A name with a folder in it is
// taken as given (found when it is a file there). Empty when not found; a
// name with ".." components is never searched for on the path.
std::string findSupportFile(const std::string &name, const std::string &programDir);

// The user's documents folder: XDG_DOCUMENTS_DIR, else what xdg-user-dir
// answers for DOCUMENTS (read from the user-dirs file, no program is run),
// else ~/Documents; the home folder when even that does not exist.
std::string documentsFolder();

// The folder of the running program (from /proc/self/exe); empty if unknown.
std::string programFolder();

} // namespace host
