// The uncurving entry point and its switch file "~ucfg.txt": one integer, 0
// turning uncurving off. A file that cannot be read as that integer turns it
// off too, with a report in the error log naming the file and its fault.
#include "cleantool/uncurve.h"

#include <cctype>
#include <string>

#include "cleantool/scdatafile.h"
#include "cr2vlib/vrerror.h"
#include "rastapi/rastapi.h"

// Decides on every call whether a page may be uncurved, then hands it to a border method or the
// text method. uncurveImage rereads the switch file each time through loadUncurveConfig, which
// finds and opens it and leaves the parsing to readUncurveConfig. Step 1 has to come before step 2
// for the same page: its outcome stays in this global, and step 2 does nothing unless that is 0.
int bordersUncurved = 0;

namespace {

constexpr const char* kSource = "cleantool/source/uncurve";

bool blank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

int readUncurveConfig(std::FILE* file, int32_t* value, const char** problem) {
  const char* ignored = nullptr;
  const char*& why = problem != nullptr ? *problem : ignored;
  // The reason is set ahead of each test, so that a bare return of SC_CONFIG_BAD already carries
  // the fitting words.
  why = "cannot be read";
  if (file == nullptr || value == nullptr) return SC_CONFIG_BAD;
  int c = std::fgetc(file);
  while (c != EOF && blank(c)) c = std::fgetc(file);
  why = c == EOF ? "holds no integer" : "does not start with an integer";
  const bool negative = c == '-';
  if (c == '-' || c == '+') c = std::fgetc(file);
  int64_t magnitude = 0;
  int digits = 0;
  for (; c != EOF && std::isdigit(c) != 0; c = std::fgetc(file), ++digits) {
    magnitude = magnitude * 10 + (c - '0');
    // The limit is one above INT32_MAX so that the digits of -2147483648 pass. Testing after each
    // digit also stops a long number before it can overflow 64 bits.
    if (magnitude > int64_t(INT32_MAX) + 1) {
      why = "holds an integer beyond 32 bits";
      return SC_CONFIG_BAD;
    }
  }
  if (digits == 0) return SC_CONFIG_BAD;
  if (c != EOF && !blank(c)) {
    why = "has other characters right after its integer (a blank or the end must follow it)";
    return SC_CONFIG_BAD;
  }
  const int64_t v = negative ? -magnitude : magnitude;
  // Only 2147483648 without a minus sign gets this far and fails.
  if (v > INT32_MAX) {
    why = "holds an integer beyond 32 bits";
    return SC_CONFIG_BAD;
  }
  why = nullptr;
  *value = int32_t(v);
  return SC_CONFIG_READ;
}

int loadUncurveConfig(int32_t* value, char* where, size_t whereSize, const char** problem) {
  const std::string path = scFindDataFile(kUncurveConfigName).string();
  if (where != nullptr && whereSize > 0) std::snprintf(where, whereSize, "%s", path.c_str());
  // An absent file leaves *value untouched, so the caller's preset of 1 stands and uncurving stays
  // on.
  if (path.empty()) return SC_CONFIG_ABSENT;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    if (problem != nullptr) *problem = "cannot be opened";
    return SC_CONFIG_BAD;
  }
  const int status = readUncurveConfig(file, value, problem);
  std::fclose(file);
  return status;
}

int uncurveImage(scPage* page, TPicture* picture, int step, int selector, int side) {
  int32_t setting = 1;
  char where[1024];
  const char* problem = nullptr;
  const int config = loadUncurveConfig(&setting, where, sizeof where, &problem);
  if (config == SC_CONFIG_BAD) {
    char message[1200];
    std::snprintf(message, sizeof message, "%s %s: uncurving is off", where, problem);
    vrLogError(kSource, __LINE__, VR_LEVEL_WARNING, VR_ERR_INVALID, message, nullptr, 0);
    return 0;
  }
  if (config == SC_CONFIG_READ && setting == 0) return 0;
  if (step == 1) {
    // Journaling stops for the stretch: it touches nearly every tile.
    const bool journaled = picture != nullptr && pictureIsProtected(picture);
    // Only a picture that was protected on entry is switched, and the same flag switches it back,
    // so an unprotected one does not come out with journaling on.
    if (journaled) rastUndoDisableImage(picture);
    bordersUncurved = selector < 2 ? uncurveImageUsingBordersTurned(page) : uncurveImageUsingBorders(page);
    if (journaled) rastUndoEnableImage(picture);
  } else if (step == 2 && bordersUncurved == 0) {
    uncurveImageUsingText(page, picture, side);
  }
  return 1;
}
