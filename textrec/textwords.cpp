// The word data of the engine: which dictionaries are loaded, which one is the
// user dictionary that learns, and that dictionary's words, written back
// beside the file and renamed over it so that a failed write keeps the old
// dictionary. The shared word store and the similarity table come with word
// verification; until then the other dictionaries are only opened (and
// created when missing).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "korvane/rasterror.h"
#include "textrec/textengine.h"

namespace {

struct WordData {
  std::vector<std::string> loaded;  // names as given
  std::string user;                 // the user dictionary's name, empty when none
  std::vector<std::string> userWords;
};

WordData& words() {
  static WordData data;
  return data;
}

void dropUser() {
  words().user.clear();
  words().userWords.clear();
}

// A line's word: its first token after leading blanks and tabs, up to a
// blank, tab, carriage return or NUL; escapes stay as written, so that they
// are written back the same.
void readWords(FILE* f, std::vector<std::string>& out) {
  std::string line;
  for (int ch; (ch = std::fgetc(f)) != EOF || !line.empty();) {
    if (ch != '\n' && ch != EOF) {
      line.push_back(char(ch));
      continue;
    }
    // A word is a C string: a NUL ends the line's text.
    if (const size_t nul = line.find('\0'); nul != std::string::npos) line.resize(nul);
    const size_t start = line.find_first_not_of(" \t\r");
    if (start != std::string::npos) {
      const size_t end = line.find_first_of(" \t\r", start);
      out.push_back(line.substr(start, end == std::string::npos ? end : end - start));
    }
    line.clear();
    if (ch == EOF) break;
  }
}

}  // namespace

int32_t textWordInit(int32_t count, char** names, int32_t* errorFlags, int32_t trainIndex,
                     const char*) {
  WordData& w = words();
  try {
    if (count <= 0) {
      w.loaded.clear();
      dropUser();
      return 0;
    }
    for (int32_t i = 0; i < count; ++i) errorFlags[i] = 0;
    bool failed = false;
    std::vector<std::string> now;
    for (int32_t i = 0; i < count; ++i) {
      const std::string name = names[i] ? names[i] : "";
      now.push_back(name);
      bool known = false;
      for (const std::string& l : w.loaded) known = known || l == name;
      const bool reload = i == trainIndex && name != w.user;
      if (known && !reload) continue;
      FILE* f = std::fopen(name.c_str(), "a+");
      if (!f) {
        errorFlags[i] = 1;
        failed = true;
        continue;
      }
      std::rewind(f);
      if (i == trainIndex) {
        std::vector<std::string> read;
        readWords(f, read);
        w.userWords.swap(read);
        w.user = name;
      }
      std::fclose(f);
    }
    // A user dictionary no longer listed is forgotten with its words.
    bool userListed = false;
    for (const std::string& n : now) userListed = userListed || n == w.user;
    if (!userListed) dropUser();
    w.loaded.swap(now);
    return failed ? 1 : 0;
  } catch (const std::bad_alloc&) {
    rastFail(RAST_ERR_NOMEM, "textWordInit");
    return 2;
  }
}

int32_t textWordSave(int32_t* wordCount) {
  WordData& w = words();
  *wordCount = 0;
  if (w.user.empty()) return 0;
  std::string temp;
  try {
    const size_t slash = w.user.find_last_of('/');
    temp = (slash == std::string::npos ? std::string() : w.user.substr(0, slash + 1)) +
           ".dctXXXXXX";
  } catch (const std::bad_alloc&) {
    return 1;
  }
  const int fd = mkstemp(temp.data());
  if (fd < 0) return 1;
  // The replacement keeps the old file's permissions.
  struct stat old {};
  if (stat(w.user.c_str(), &old) == 0) fchmod(fd, old.st_mode & 07777);
  FILE* f = fdopen(fd, "w");
  if (!f) {
    close(fd);
    unlink(temp.c_str());
    return 1;
  }
  bool written = true;
  for (const std::string& word : w.userWords)
    written = written && std::fputs(word.c_str(), f) >= 0 && std::fputc('\n', f) != EOF;
  written = std::fflush(f) == 0 && written;
  written = std::fclose(f) == 0 && written;
  if (!written || std::rename(temp.c_str(), w.user.c_str()) != 0) {
    unlink(temp.c_str());
    return 1;
  }
  *wordCount = int32_t(w.userWords.size());
  return 0;
}
