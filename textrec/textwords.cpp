// The engine's word data entries: the dictionaries of the settings loaded
// into the word store, the one being trained loaded as the user dictionary,
// the similarity table read, and the user dictionary written beside its file
// and renamed over it, so that a failed write keeps the old dictionary.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "korvane/rasterror.h"
#include "textrec/dictionary.h"
#include "textrec/textengine.h"

namespace {

struct WordFiles {
  std::vector<std::string> stored;  // dictionaries whose words are in the store
  std::string user;                 // the user dictionary's name, empty when none
};

WordFiles& files() {
  static WordFiles data;
  return data;
}

void readSimilarity(const char* name) {
  FILE* f = name && name[0] ? std::fopen(name, "r") : nullptr;
  loadSimilarity(f);
  if (f) std::fclose(f);
}

bool contains(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// Opens the dictionary, creating it when missing, and loads it: 0, 1 when it
// cannot be opened, 2 out of memory.
int32_t loadFile(const std::string& name, bool user) {
  FILE* f = std::fopen(name.c_str(), "a+");
  if (!f) return 1;
  std::rewind(f);
  const int32_t status = loadDictionary(f, user ? name.c_str() : nullptr);
  std::fclose(f);
  return status;
}

}  // namespace

int32_t textWordInit(int32_t count, char** names, int32_t* errorFlags, int32_t trainIndex,
                     const char* similarityFile) {
  WordFiles& w = files();
  try {
    if (count <= 0) {
      freeDictionaries("*");
      w.stored.clear();
      w.user.clear();
      return 0;
    }
    readSimilarity(similarityFile);
    std::vector<std::string> now, storeNames;
    for (int32_t i = 0; i < count; ++i) {
      errorFlags[i] = 0;
      now.emplace_back(names[i] ? names[i] : "");
      if (i != trainIndex) storeNames.push_back(now.back());
    }
    const std::string user = trainIndex >= 0 && trainIndex < count ? now[size_t(trainIndex)] : "";
    // The store cannot drop one dictionary's words: when one leaves it, the
    // store is read again from the dictionaries that stay.
    for (const std::string& s : w.stored)
      if (!contains(storeNames, s)) {
        freeDictionaries(nullptr);
        w.stored.clear();
        break;
      }
    if (!w.user.empty() && w.user != user) {
      freeDictionaries(w.user.c_str());
      w.user.clear();
    }
    bool failed = false;
    for (int32_t i = 0; i < count; ++i) {
      const std::string& name = now[size_t(i)];
      const bool training = i == trainIndex;
      if (training ? name == w.user : contains(w.stored, name)) continue;
      const int32_t status = loadFile(name, training);
      if (status == 2) {
        rastFail(RAST_ERR_NOMEM, "textWordInit");
        return 2;
      }
      if (status == 1) {
        errorFlags[i] = 1;
        failed = true;
        continue;
      }
      if (training)
        w.user = name;
      else
        w.stored.push_back(name);
    }
    return failed ? 1 : 0;
  } catch (const std::bad_alloc&) {
    rastFail(RAST_ERR_NOMEM, "textWordInit");
    return 2;
  }
}

const char* textUserDictionaryName() {
  const std::string& user = files().user;
  return user.empty() ? nullptr : user.c_str();
}

int32_t textWordSave(int32_t* wordCount) {
  WordFiles& w = files();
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
  int32_t written = 0;
  bool done = saveUserDictionary(f, w.user.c_str(), &written) == 1;
  done = std::fclose(f) == 0 && done;
  if (!done || std::rename(temp.c_str(), w.user.c_str()) != 0) {
    unlink(temp.c_str());
    return 1;
  }
  *wordCount = written;
  return 0;
}
