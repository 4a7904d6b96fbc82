// Line splitting and value checks of the ASCII format.
#include "host/dxf/pairreader.h"

#include "host/dxf/error.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace host::dxf {

namespace {

// Splits ASCII DXF text into pairs of a group code line and a value line, and checks each value
// against the kind its code calls for. Both next and take go through peek, which parses a pair
// once and holds it until it is consumed. Parsing draws its lines from readLine, the one place
// that advances the position and line count together. The number parsers return false on failure
// and leave their output untouched; parse turns that into a DxfError with the line and a shortened
// copy of the text.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Cuts at 40 bytes and replaces control characters, so that a message quoting file text stays
// short and on one line.
std::string shown(std::string_view s) {
  std::string out;
  for (char c : s.substr(0, 40)) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  if (s.size() > 40) out += "...";
  return out;
}

bool isHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

std::string formatError(const std::string &file, int line, const std::string &reason) {
  if (line > 0) return file + ":" + std::to_string(line) + ": " + reason;
  return file + ": " + reason;
}

bool parseReal(std::string_view s, double *out) {
  s = trim(s);
  // std::from_chars does not accept a leading plus sign.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  // Keeps out words such as "inf" and "nan", which from_chars would accept. "-inf" gets past this
  // test and is refused by the isfinite check below.
  if (s.empty() || !(std::isdigit(static_cast<unsigned char>(s.front())) || s.front() == '-' || s.front() == '.'))
    return false;
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The number must fill the whole text: "1.5x" is refused.
  if (end != s.data() + s.size()) return false;
  // from_chars reports both ends of the range with the same code, so the sign of the exponent
  // decides: 1e-400 becomes 0, 1e400 fails.
  if (ec == std::errc::result_out_of_range) {
    // Only a value too small to hold is taken (as zero); one too large is refused.
    const size_t e = s.find_first_of("eE");
    if (e == std::string_view::npos || e + 1 >= s.size() || s[e + 1] != '-') return false;
    v = 0;
  } else if (ec != std::errc()) {
    return false;
  }
  if (!std::isfinite(v)) return false;
  *out = v;
  return true;
}

bool parseInteger(std::string_view s, int64_t *out) {
  s = trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  int64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  *out = v;
  return true;
}

bool parseHandle(std::string_view s, uint64_t *out) {
  s = trim(s);
  // Sixteen hex digits are exactly 64 bits, so the sum below cannot overflow.
  if (s.empty() || s.size() > 16) return false;
  uint64_t v = 0;
  for (char c : s) {
    if (!isHex(c)) return false;
    // Setting bit 0x20 turns capitals into small letters, so "1F" and "1f" both give 1 * 16 + 15 =
    // 31.
    v = v * 16 + static_cast<uint64_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  *out = v;
  return true;
}

PairReader::PairReader(std::string_view data) : data_(data) {
  if (data_.starts_with("AutoCAD Binary DXF"))
    throw DxfError(1, "binary DXF is not read: save the drawing as ASCII DXF");
  // Passes over a UTF-8 byte order mark, which would otherwise stick to the first group code and
  // make it unreadable as a number.
  if (data_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
}

bool PairReader::readLine(std::string_view *out) {
  // False means that no bytes are left; an empty line returns true with empty text.
  if (pos_ >= data_.size()) return false;
  const size_t nl = data_.find('\n', pos_);
  const size_t end = nl == std::string_view::npos ? data_.size() : nl;
  std::string_view line = data_.substr(pos_, end - pos_);
  // A last line without a line feed ends at the end of the data, and the next call then returns
  // false.
  pos_ = nl == std::string_view::npos ? data_.size() : nl + 1;
  ++lineNo_;
  // Makes CRLF and LF files read alike. It comes before the length check, so the carriage return
  // does not count.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.size() > MAX_VALUE_BYTES)
    throw DxfError(lineNo_, "line longer than " + std::to_string(MAX_VALUE_BYTES) + " bytes");
  if (line.find('\0') != std::string_view::npos) throw DxfError(lineNo_, "NUL byte in a text file");
  *out = line;
  return true;
}

void PairReader::parse(Pair *out) {
  std::string_view codeLine;
  const int codeLineNo = lineNo_ + 1;
  // The result can be ignored: with nothing read, codeLine is empty and parseInteger refuses it
  // just below.
  readLine(&codeLine);
  int64_t code = 0;
  if (!parseInteger(codeLine, &code) || code < -32768 || code > 32767)
    throw DxfError(codeLineNo, "group code expected, found \"" + shown(codeLine) + "\"");
  const ValueKind kind = kindOf(static_cast<int>(code));
  if (kind == ValueKind::Invalid) throw DxfError(codeLineNo, "unknown group code " + std::to_string(code));
  std::string_view value;
  if (!readLine(&value))
    throw DxfError(codeLineNo, "file ends after group code " + std::to_string(code) + " without its value");
  Pair p;
  p.code = static_cast<int>(code);
  p.kind = kind;
  p.line = codeLineNo;
  p.text = value;
  const auto bad = [&](const char *what) {
    throw DxfError(lineNo_, std::string(what) + " expected for group code " + std::to_string(code) + ", found \"" +
                                shown(value) + "\"");
  };
  switch (kind) {
  case ValueKind::Real:
    if (!parseReal(value, &p.real)) bad("a finite real number");
    break;
  case ValueKind::Int16:
  case ValueKind::Int32:
  case ValueKind::Int64:
  case ValueKind::Bool: {
    if (!parseInteger(value, &p.integer)) bad("an integer");
    const int64_t lo = kind == ValueKind::Int16 ? -32768 : kind == ValueKind::Int32 ? INT32_MIN : kind == ValueKind::Bool ? 0 : INT64_MIN;
    // Unsigned 32-bit values (colours, flags) are written as such by some programs.
    const int64_t hi = kind == ValueKind::Int16 ? 32767 : kind == ValueKind::Int32 ? UINT32_MAX : kind == ValueKind::Bool ? 1 : INT64_MAX;
    // For Int32 both signed and unsigned values pass, and 4294967295 is kept as that number, not
    // turned into -1. For Int64 the limits are those of the type, so this test refuses nothing.
    if (p.integer < lo || p.integer > hi) bad(kind == ValueKind::Bool ? "0 or 1" : "an integer in range");
    break;
  }
  case ValueKind::Handle:
    if (!parseHandle(value, &p.handle)) bad("a hexadecimal handle");
    p.text = trim(value);
    break;
  case ValueKind::Binary: {
    const std::string_view hex = trim(value);
    // Two digits make one byte, so an odd count is refused; an empty value passes.
    if (hex.size() % 2 != 0) bad("hexadecimal bytes");
    for (char c : hex)
      if (!isHex(c)) bad("hexadecimal bytes");
    p.text = hex;
    break;
  }
  // Other kinds keep the line as read, outer spaces included.
  default:
    break;
  }
  *out = p;
}

bool PairReader::peek(Pair *out) {
  if (!peeked_) {
    // Blank lines after the last pair are tolerated as the end of the data.
    size_t probe = pos_;
    // probe moves while pos_ stays, so the line count remains right when more data follows. A
    // blank line between pairs is therefore not skipped: parse takes it for a group code and
    // throws.
    while (probe < data_.size() && (data_[probe] == '\n' || data_[probe] == '\r' || data_[probe] == ' ' ||
                                    data_[probe] == '\t'))
      ++probe;
    peekOk_ = probe < data_.size();
    if (peekOk_) parse(&peek_);
    peeked_ = true;
  }
  if (peekOk_) *out = peek_;
  return peekOk_;
}

bool PairReader::next(Pair *out) {
  if (!peek(out)) return false;
  // Lets the next peek parse a new pair. At the end of the data this is not reached, so the cached
  // answer stands and later calls return false too.
  peeked_ = false;
  lastLine_ = out->line;
  return true;
}

Pair PairReader::take() {
  Pair p;
  // For callers that need another pair: the end of the data is an error here, not a return value.
  if (!next(&p)) throw DxfError(lineNo_, "the file ends in the middle of the drawing");
  return p;
}

} // namespace host::dxf
