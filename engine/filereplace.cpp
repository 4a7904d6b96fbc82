// Temporary file beside the target, renamed over it when complete.
#include "engine/filereplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace {

// The mode a new file of the target's name would get, or the target's own.
mode_t targetMode(const std::string& target) {
  struct stat st;
  if (stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
  // umask can only be read by setting it, so the old mask goes straight back. With mask 022 a new
  // file gets 0666 & ~022 = 0644.
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

ReplacingFile::~ReplacingFile() {
  if (file_) std::fclose(file_);
  if (!temp_.empty() && removeTemp_) std::remove(temp_.c_str());
}

bool ReplacingFile::open(const char* target, const char* tempName) {
  target_ = target;
  if (tempName) {
    temp_ = tempName;
    file_ = std::fopen(tempName, "wb+");
    if (!file_) temp_.clear();
    return file_ != nullptr;
  }
  std::vector<char> name(target_.begin(), target_.end());
  const char suffix[] = ".tmpXXXXXX";
  // sizeof suffix counts the closing null, which mkstemp needs to find the end of the name.
  name.insert(name.end(), suffix, suffix + sizeof suffix);
  const int fd = mkstemp(name.data());
  if (fd < 0) return false;
  temp_ = name.data();
  // mkstemp makes the file with mode 0600, which the rename would otherwise pass on to the target.
  fchmod(fd, targetMode(target_));
  file_ = fdopen(fd, "wb+");
  if (!file_) {
    close(fd);
    return false;
  }
  return true;
}

bool ReplacingFile::commit() {
  FILE* f = file_;
  // Cleared before fclose, which ends the stream even when it fails, so the destructor cannot
  // close it a second time.
  file_ = nullptr;
  if (std::fclose(f) != 0) return false;
  if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
    removeTemp_ = false;
    return false;
  }
  temp_.clear();
  return true;
}
