// The ASCII DXF file as a stream of checked code/value pairs. The whole file
// is in memory (the caller keeps it alive); each pair remembers the line of its
// group code so that every later complaint can name it. Values are checked as
// they are read: the group code must exist, integers must fit their width,
// reals must be finite, handles hexadecimal, strings within a line limit.
#pragma once

#include "host/dxf/codes.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace host::dxf {

// Longest value line taken; the format's own strings stay far below it.
inline constexpr size_t MAX_VALUE_BYTES = 4096;

struct Pair {
  int code = 0;
  ValueKind kind = ValueKind::Invalid;
  int line = 0;          // line of the group code, 1-based
  int64_t integer = 0;   // Int16, Int32, Int64, Bool
  double real = 0;       // Real
  uint64_t handle = 0;   // Handle
  std::string_view text; // String and Binary; the raw value for every kind
};

class PairReader {
public:
  // data: the whole file. Refuses binary DXF at once.
  explicit PairReader(std::string_view data);

  // The next pair without taking it; false at the end of the data.
  bool peek(Pair *out);
  // Takes the next pair; false at the end of the data.
  bool next(Pair *out);
  // Takes the next pair, which must exist.
  Pair take();
  // Bytes not yet read: an upper bound for any count the file announces.
  size_t remaining() const { return data_.size() - pos_; }
  // Line of the last pair taken.
  int line() const { return lastLine_; }
  // Lines read so far: at the end of the data, the last line of the file.
  int linesRead() const { return lineNo_; }

private:
  bool readLine(std::string_view *out);
  void parse(Pair *out);

  std::string_view data_;
  size_t pos_ = 0;
  int lineNo_ = 0;
  int lastLine_ = 0;
  bool peeked_ = false;
  bool peekOk_ = false;
  Pair peek_;
};

// Checked conversions, also used for header values read as text.
bool parseReal(std::string_view s, double *out);
bool parseInteger(std::string_view s, int64_t *out);
bool parseHandle(std::string_view s, uint64_t *out);

} // namespace host::dxf
