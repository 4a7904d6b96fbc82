// The benchmark run's own folder for the files it hands to peers: named
// for the program and its process, so that runs side by side never share
// a file, and removed when the program ends.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace benchscratch {

inline const std::filesystem::path &folder(const char *program) {
  struct Folder {
    std::filesystem::path path;
    explicit Folder(const char *name)
        : path(std::filesystem::temp_directory_path() / (std::string(name) + "_" + std::to_string(getpid()))) {
      std::filesystem::create_directories(path);
    }
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Folder folder(program);
  return folder.path;
}

} // namespace benchscratch
