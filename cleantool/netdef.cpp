// The line network's parameters: built-in defaults, replaced from the
// free-format text file "~net.def" when one is found. Every count is checked
// against the network's limits and against what the file can still hold
// before anything is read for it; a bad file leaves a report in the error log
// and the values read before the fault.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cleantool/ftab.h"
#include "cleantool/scdatafile.h"
#include "cr2vlib/vrerror.h"

LineNet lineNet;

namespace {

constexpr const char* kSource = "cleantool/source/ftab";
constexpr const char* kProblem = "problem reading net.def file";
constexpr const char* kEarlyEnd = "premature EOF encountered in net.def";
constexpr size_t kLongestNumber = 64;

enum class Read { kOk, kEnd, kBad };

// Number by number, as free-format text.
class NumberReader {
 public:
  explicit NumberReader(std::FILE* file) : file_(file) {}

  Read integer(int64_t* value) {
    char token[kLongestNumber + 1];
    const Read r = next(token);
    if (r != Read::kOk) return r;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(token, &end, 10);
    if (end == token || *end != '\0' || errno == ERANGE) return Read::kBad;
    *value = v;
    return Read::kOk;
  }

  Read real(double* value) {
    char token[kLongestNumber + 1];
    const Read r = next(token);
    if (r != Read::kOk) return r;
    char* end = nullptr;
    const double v = std::strtod(token, &end);
    if (end == token || *end != '\0' || !std::isfinite(v)) return Read::kBad;
    *value = v;
    return Read::kOk;
  }

 private:
  static bool blank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

  Read next(char* token) {
    int c = std::fgetc(file_);
    while (c != EOF && blank(c)) c = std::fgetc(file_);
    if (c == EOF) return Read::kEnd;
    size_t n = 0;
    for (; c != EOF && !blank(c); c = std::fgetc(file_)) {
      if (n == kLongestNumber) return Read::kBad;
      token[n++] = char(c);
    }
    token[n] = '\0';
    return Read::kOk;
  }

  std::FILE* file_;
};

// The bytes from the file's position to its end, or -1 for a stream that
// cannot tell.
long remainingBytes(std::FILE* file) {
  const long here = std::ftell(file);
  if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
  const long end = std::ftell(file);
  if (std::fseek(file, here, SEEK_SET) != 0 || end < here) return -1;
  return end - here;
}

int fail(char* message, size_t size, const char* text) {
  if (message != nullptr && size > 0) std::snprintf(message, size, "%s", text);
  return 0;
}

int failRange(char* message, size_t size, const char* what, int64_t value) {
  if (message != nullptr && size > 0) std::snprintf(message, size, "%s (%lld) out of range", what, (long long)value);
  return 0;
}

int failRead(char* message, size_t size, Read r) { return fail(message, size, r == Read::kEnd ? kEarlyEnd : kProblem); }

void builtInNet(LineNet* net) {
  std::memset(net, 0, sizeof *net);
  net->inputs = 5;
  net->outputs = 2;
  net->levels = 3;
  net->nodes[0] = 5;
  net->nodes[1] = 5;
  net->nodes[2] = 2;
}

}  // namespace

int read_net_def(std::FILE* file, LineNet* net, char* message, size_t messageSize) {
  if (file == nullptr || net == nullptr) return fail(message, messageSize, kProblem);
  NumberReader in(file);
  int64_t inputs = 0, outputs = 0, hidden = 0;
  Read r = in.integer(&inputs);
  if (r != Read::kOk) return failRead(message, messageSize, r);
  if (inputs < 0 || inputs > kLineNetMaxInputs) return failRange(message, messageSize, "ninputs", inputs);
  net->inputs = int32_t(inputs);
  if ((r = in.integer(&outputs)) != Read::kOk) return failRead(message, messageSize, r);
  if (outputs < 0 || outputs > kLineNetMaxOutputs) return failRange(message, messageSize, "noutputs", outputs);
  net->outputs = int32_t(outputs);
  if ((r = in.integer(&hidden)) != Read::kOk) return failRead(message, messageSize, r);
  // hidden + 2 in 64 bits: a count near the top of the range must not wrap.
  if (hidden < 0 || hidden + 2 > kLineNetMaxLevels)
    return failRange(message, messageSize, "nlevels", hidden > INT64_MAX - 2 ? hidden : hidden + 2);
  const int32_t levels = int32_t(hidden) + 2;
  int32_t nodes[kLineNetMaxLevels] = {};
  nodes[0] = int32_t(inputs);
  nodes[levels - 1] = int32_t(outputs);
  for (int32_t l = 1; l < levels - 1; ++l) {
    int64_t n = 0;
    if ((r = in.integer(&n)) != Read::kOk) return failRead(message, messageSize, r);
    if (n < 0 || n > kLineNetMaxNodes) return failRange(message, messageSize, "nodecount", n);
    nodes[l] = int32_t(n);
  }
  net->levels = levels;
  std::memcpy(net->nodes, nodes, sizeof nodes);

  // Every number takes at least one character and one separator (the last
  // none): a file too short for the groups its head declares ends early.
  int64_t numbers = 0;
  for (int32_t l = 1; l < levels; ++l) numbers += int64_t(nodes[l]) * (3 + 2 * int64_t(nodes[l - 1]));
  const long left = remainingBytes(file);
  if (left >= 0 && numbers > 0 && 2 * numbers - 1 > left) return fail(message, messageSize, kEarlyEnd);

  for (int32_t l = 1; l < levels; ++l)
    for (int32_t j = 0; j < nodes[l]; ++j) {
      int64_t level = 0, node = 0;
      double bias = 0;
      if ((r = in.integer(&level)) != Read::kOk || (r = in.integer(&node)) != Read::kOk ||
          (r = in.real(&bias)) != Read::kOk)
        return failRead(message, messageSize, r);
      if (level != l || node != j) return fail(message, messageSize, kProblem);
      net->bias[l][j] = bias;
      for (int32_t k = 0; k < nodes[l - 1]; ++k) {
        int64_t input = 0;
        double weight = 0;
        if ((r = in.integer(&input)) != Read::kOk || (r = in.real(&weight)) != Read::kOk)
          return failRead(message, messageSize, r);
        if (input != k) return fail(message, messageSize, kProblem);
        net->weight[l][j][k] = weight;
      }
    }
  return 1;
}

int load_net_def() {
  builtInNet(&lineNet);
  const std::string path = scFindDataFile(kNetDefName).string();
  if (path.empty()) return 1;
  char message[256];
  std::FILE* file = std::fopen(path.c_str(), "rb");
  int result = 0;
  if (file == nullptr) {
    std::snprintf(message, sizeof message, "%s", kProblem);
  } else {
    result = read_net_def(file, &lineNet, message, sizeof message);
    std::fclose(file);
  }
  if (result == 0) {
    char report[1400];
    std::snprintf(report, sizeof report, "%s (%s)", message, path.c_str());
    vrLogError(kSource, __LINE__, VR_LEVEL_WARNING, VR_ERR_INVALID, report, nullptr, 0);
  }
  return result;
}
