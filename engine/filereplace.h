// Writing a file so that a failure never destroys the one it replaces: the
// data go to a temporary file beside the target, which is renamed over the
// target only after everything was written and closed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class ReplacingFile {
 public:
  ReplacingFile() = default;
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  // Removes a temporary file that was neither committed nor kept.
  ~ReplacingFile();

  // tempName null: a fresh name is made beside the target. false when the
  // temporary file cannot be created.
  bool open(const char* target, const char* tempName);
  FILE* stream() const { return file_; }
  // Closes and renames over the target; false on a failed close (the
  // temporary file removed) or a failed rename (the temporary file kept).
  bool commit();

 private:
  std::string target_, temp_;
  FILE* file_ = nullptr;
  bool removeTemp_ = true;
};
