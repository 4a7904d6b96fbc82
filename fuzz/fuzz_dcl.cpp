// Fuzz target for the dialog file parser and the scripted dialog runtime:
// the bytes before a line "%%" are a DCL file; the lines after it are the
// answers every dialog of the file is run with.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/result.h"
#include "host/ui/dialogs.h"

namespace {

// Splits the script into at most 64 lines and hands them out in order through one cursor, which
// every dialog of the run shares.
class Answers : public host::AnswerSource {
public:
  explicit Answers(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && lines_.size() < 64) {
      std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      lines_.emplace_back(text.substr(start, end - start));
      start = end + 1;
    }
  }
  std::optional<std::string> nextToken() override { return std::nullopt; }
  std::optional<std::string> nextDialogAnswer() override {
    // A line without the leading "!" is not stepped over, so it ends the answers for good: "!a",
    // "b", "!c" yields "a" and then nothing.
    if (next_ >= lines_.size() || !lines_[next_].starts_with("!")) return std::nullopt;
    return lines_[next_++].substr(1);
  }
  int line() const override { return static_cast<int>(next_); }

private:
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // Without a separator, split is npos: the whole input is then the dialog file and the script is
  // empty.
  std::size_t split = input.find("\n%%\n");
  std::string_view dcl = input.substr(0, split);
  std::string_view script = split == std::string_view::npos ? std::string_view() : input.substr(split + 4);

  Answers answers(script);
  host::DialogRuntime runtime(answers);
  int id = 0;
  if (runtime.loadDialogText(dcl, "fuzz.dcl", id) != host::RTNORM) {
    // A refused file is a normal outcome, but the runtime must have left a message saying why.
    if (runtime.lastError().empty()) std::abort();
    return 0;
  }
  const host::DclFile* file = runtime.file(id);
  // Up to eight dialogs run on the same runtime, so answers used by one are gone for the next.
  // Each must still open and return normally once the answers run out.
  for (std::size_t i = 0; i < file->dialogs.size() && i < 8; ++i) {
    host::DialogId dialog = 0;
    if (runtime.newDialog(file->dialogs[i].name, id, nullptr, dialog) != host::RTNORM) std::abort();
    int status = 0;
    if (runtime.startDialog(dialog, status) != host::RTNORM) std::abort();
  }
  return 0;
}
