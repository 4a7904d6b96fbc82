// Looking up a run-time data file by name in the places the system keeps them.
#include "cleantool/scdatafile.h"

#include <system_error>

namespace fs = std::filesystem;

namespace {

bool isFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

}  // namespace

fs::path scFindDataFile(const char* name) {
  if (name == nullptr || *name == '\0') return {};
  const fs::path leaf(name);
  if (leaf.has_parent_path()) return {};
  if (isFile(leaf)) return leaf;
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (!error && isFile(program.parent_path() / "data" / leaf)) return program.parent_path() / "data" / leaf;
  const fs::path repository = fs::path(KORVANE_DATA_DIR) / leaf;
  if (isFile(repository)) return repository;
  return {};
}
