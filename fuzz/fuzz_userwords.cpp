// Fuzz target for the user dictionary: any bytes as the dictionary that
// learns, loaded and written back; what is written must load again to the
// same words and write the same bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "textrec/textengine.h"

namespace {

std::string folder;

std::string bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Loads the file as the user dictionary and writes it back; the words written.
int32_t loadAndSave(std::string& path) {
  char* names[] = {path.data()};
  int32_t flags[1] = {-1};
  if (textWordInit(1, names, flags, 0, nullptr) != 0 || flags[0] != 0) std::abort();
  int32_t words = -1;
  if (textWordSave(&words) != 0 || words < 0) std::abort();
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static char name[] = "/tmp/fuzz_userwordsXXXXXX";
  if (!mkdtemp(name)) std::abort();
  folder = name;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = folder + "/user.dct";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  const int32_t first = loadAndSave(path);
  const std::string written = bytesOf(path);
  // Dropping the names makes the next load read the file again.
  textWordInit(0, nullptr, nullptr, -1, nullptr);
  if (loadAndSave(path) != first || bytesOf(path) != written) std::abort();
  textWordInit(0, nullptr, nullptr, -1, nullptr);
  return 0;
}
