// Word splitting of scripted dialog answers.
#include "host/ui/answerline.h"

#include <charconv>

namespace host {

// An empty or blank line gives an empty list, not nullopt. A closing quote ends its word even with
// no blank after it, so "a"b is two words.
std::optional<std::vector<std::string>> splitAnswerWords(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (true) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i >= line.size()) break;
    std::string word;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        // A backslash before any other character is kept, so "C:\dir" needs no doubling. Before
        // the closing quote it does: "C:\dir\" leaves the quote open and gives nullopt.
        if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) c = line[i++];
        word.push_back(c);
      }
      if (!closed) return std::nullopt;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
        word.push_back(line[i++]);
    }
    words.push_back(std::move(word));
  }
  return words;
}

std::optional<long> parseAnswerInteger(std::string_view word) {
  long value = 0;
  const char* first = word.data();
  const char* last = word.data() + word.size();
  // from_chars does not accept a leading '+', so it is stepped over.
  if (first != last && *first == '+') ++first;
  auto [end, ec] = std::from_chars(first, last, value);
  // end != last refuses trailing text such as "3x"; a value too large for long comes back as an
  // error in ec.
  if (ec != std::errc() || end != last || first == last) return std::nullopt;
  return value;
}

} // namespace host
