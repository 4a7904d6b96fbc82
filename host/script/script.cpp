// Splitting script lines into command-line tokens and dialog answers, and
// the two places lines come from: a script held in memory and a terminal.
#include "host/script/script.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <ostream>

namespace host {

namespace {

// A carriage return is not a blank here: split() drops one at the line end itself, and one
// elsewhere stays part of its token.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The result is a view into the caller's text, so it must not outlive it.
std::string_view trimmedStart(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && isBlank(s[i])) ++i;
  return s.substr(i);
}

} // namespace

void LineAnswerSource::split(std::string_view text, int lineNo) {
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  // The trimmed view only decides what kind of line this is. Tokens are cut from the untrimmed
  // text, so " x" gives "" and then "x".
  const std::string_view lead = trimmedStart(text);
  if (!lead.empty() && lead.front() == '!') {
    pending_.push_back({true, std::string(lead.substr(1)), lineNo});
    return;
  }
  if (!lead.empty() && lead.front() == ';') return;

  // Each blank and the line end close one token, empty or not.
  std::string token;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (isBlank(c)) {
      pending_.push_back({false, std::move(token), lineNo});
      // A moved-from string has an unspecified value, and the quote test below depends on
      // token.empty(), so the token is emptied explicitly.
      token.clear();
      ++i;
      continue;
    }
    // Only a quote at the start of a token opens quoting; in 5" it is an ordinary character.
    // Nothing is pushed at the closing quote, so text right after it joins the same token: "a b"c
    // gives a bc.
    if (c == '"' && token.empty()) {
      ++i;
      while (i < text.size()) {
        if (text[i] == '"') {
          // The doubled quote is tested before the closing one. In "say ""hi""" the last three
          // quotes are thus one literal quote followed by the end of the quoting.
          if (i + 1 < text.size() && text[i + 1] == '"') {
            token += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        token += text[i++];
      }
      continue;
    }
    token += c;
    ++i;
  }
  // Pushed even when empty: this is what makes an empty line one Enter, and "0,0 " a token
  // followed by an Enter.
  pending_.push_back({false, std::move(token), lineNo});
}

bool LineAnswerSource::fill() {
  // A loop, since a comment line adds nothing to pending_. Once ended_ is set, readLine() is not
  // called again, so a terminal that has reported its end is not read a second time.
  while (pending_.empty() && !ended_) {
    std::optional<std::string> text = readLine();
    if (!text) {
      ended_ = true;
      break;
    }
    // Comment lines are counted too, so line() matches the numbering of the script as written.
    split(*text, ++linesRead_);
  }
  return !pending_.empty();
}

std::optional<std::string> LineAnswerSource::nextToken() {
  if (!fill()) return std::nullopt;
  Item item = std::move(pending_.front());
  pending_.pop_front();
  line_ = item.line;
  if (item.dialog) return std::string(kCancelToken);
  return std::move(item.text);
}

std::optional<std::string> LineAnswerSource::nextDialogAnswer() {
  // The front item is only looked at, so a token stays queued and line_ keeps its value. fill()
  // must come first: front() on an empty deque is undefined.
  if (!fill() || !pending_.front().dialog) return std::nullopt;
  Item item = std::move(pending_.front());
  pending_.pop_front();
  line_ = item.line;
  return std::move(item.text);
}

ScriptSource::ScriptSource(std::string text, std::string name)
    : text_(std::move(text)), name_(std::move(name)) {}

std::unique_ptr<ScriptSource> ScriptSource::fromFile(const std::string &path, std::string *error) {
  // Checked before opening because on some platforms a folder opens as a stream and fails only
  // when read. A path that does not exist gives false here and is reported by the open below.
  std::error_code kindError;
  if (std::filesystem::is_directory(path, kindError)) {
    if (error) *error = path + ": is a folder, not a script";
    return nullptr;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = path + ": " + std::strerror(errno);
    return nullptr;
  }
  const auto tooLarge = [&] {
    if (error) *error = path + ": script larger than " + std::to_string(kMaxScriptBytes >> 20) + " MiB";
    return std::unique_ptr<ScriptSource>();
  };
  std::error_code sizeError;
  const auto size = std::filesystem::file_size(path, sizeError);
  if (!sizeError && size > kMaxScriptBytes) return tooLarge();
  // Bounded again while reading: the size of a pipe or a growing file is not known.
  std::string text;
  char buffer[65536];
  // The last block is usually short: read() then fails although gcount() is above 0, and those
  // bytes still have to be appended.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    if (text.size() + static_cast<std::size_t>(in.gcount()) > kMaxScriptBytes) return tooLarge();
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) {
    if (error) *error = path + ": read error";
    return nullptr;
  }
  return std::make_unique<ScriptSource>(std::move(text), path);
}

std::optional<std::string> ScriptSource::readLine() {
  // A final line end starts no further line: "a\n" is one line, "a\n\n" is "a" and an empty one.
  if (pos_ >= text_.size()) return std::nullopt;
  const std::size_t end = text_.find('\n', pos_);
  const std::size_t stop = end == std::string::npos ? text_.size() : end;
  std::string lineText = text_.substr(pos_, stop - pos_);
  pos_ = end == std::string::npos ? text_.size() : end + 1;
  return lineText;
}

TerminalSource::TerminalSource(std::istream &in, std::ostream &shown) : in_(in), shown_(shown) {}

std::optional<std::string> TerminalSource::readLine() {
  shown_.flush();
  std::string lineText;
  // A last line without a line end is still returned; getline fails only when there was nothing
  // left to extract.
  if (!std::getline(in_, lineText)) return std::nullopt;
  return lineText;
}

} // namespace host
