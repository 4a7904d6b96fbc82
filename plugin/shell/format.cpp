// The checked formatter: each conversion of a text is parsed, checked
// against its argument and printed on its own with snprintf and the
// argument in its proper type, so no text can make printf read what it was
// not given.
#include "plugin/shell/format.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/app/facade.h"
#include "plugin/shell/debuglog.h"
#include "plugin/shell/utf8text.h"

namespace {

// Widths and precisions above this are taken as a damaged text.
constexpr long kMaxField = 4096;

// One parsed conversion. A width or precision of -1 means none was written as digits; with
// widthArg or precisionArg set, the number comes from the argument list instead.
struct Conversion {
  std::string flags;
  bool widthArg = false, precisionArg = false, hasPrecision = false;
  long width = -1, precision = -1;
  std::string length;
  char type = 0;
};

// '0' counts as a flag, so "%08d" parses as flag "0" and width 8.
bool isFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0'; }

// Parses the conversion after a '%' at *p; false when malformed.
bool parseConversion(const char *&p, Conversion *c) {
  while (isFlag(*p)) c->flags += *p++;
  // Reads '*' or digits. Testing the limit after each digit keeps v from overflowing: 4096 passes
  // and 4097 fails. No digits at all give 0, so "%.f" means precision 0, as in C.
  const auto number = [&](long *out, bool *fromArg) {
    if (*p == '*') {
      *fromArg = true;
      ++p;
      return true;
    }
    long v = 0;
    while (*p >= '0' && *p <= '9') {
      v = v * 10 + (*p++ - '0');
      if (v > kMaxField) return false;
    }
    *out = v;
    return true;
  };
  if (*p == '*' || (*p >= '1' && *p <= '9')) {
    if (!number(&c->width, &c->widthArg)) return false;
    // In "%1$s" the 1 is first read as a width; the '$' then shows that it is a position, which
    // the strictly ordered arguments cannot serve.
    if (*p == '$') return false; // positional arguments
  }
  if (*p == '.') {
    ++p;
    c->hasPrecision = true;
    if (!number(&c->precision, &c->precisionArg)) return false;
  }
  // The two-letter lengths must come first: with "h" ahead of "hh", "%hhd" would leave an 'h' as
  // the conversion letter.
  static const char *const lengths[] = {"hh", "ll", "h", "l", "L", "z", "j", "t"};
  for (const char *l : lengths) {
    const size_t n = std::strlen(l);
    if (std::strncmp(p, l, n) == 0) {
      c->length = l;
      p += n;
      break;
    }
  }
  c->type = *p;
  // For a text that ends in '%', p stays on the terminator, and the zero type is refused below.
  if (*p != '\0') ++p;
  switch (c->type) {
  case 'd': case 'i': case 'u': case 'o': case 'x': case 'X': case 'c':
    return c->length != "L";
  case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
    return c->length.empty() || c->length == "l" || c->length == "L";
  case 's':
    return c->length.empty() || c->length == "l";
  case '%':
    return c->flags.empty() && c->width < 0 && !c->widthArg && !c->hasPrecision && c->length.empty();
  // Refuses every other letter, including 'n', which would make printf write to memory, and 'p'.
  default:
    return false;
  }
}

FormatArg::Kind kindOf(char type) {
  switch (type) {
  case 's': return FormatArg::Text;
  case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
    return FormatArg::Real;
  default: return FormatArg::Int;
  }
}

// Walks the format: literal text to literal, each conversion to conversion.
// False when the format is malformed.
template <class Literal, class Convert>
bool walk(const char *format, Literal literal, Convert convert) {
  for (const char *p = format; *p != '\0';) {
    const char *percent = std::strchr(p, '%');
    if (percent == nullptr) {
      literal(std::string_view(p));
      break;
    }
    literal(std::string_view(p, percent - p));
    p = percent + 1;
    Conversion c;
    if (!parseConversion(p, &c)) return false;
    if (c.type == '%') {
      literal("%");
      continue;
    }
    if (!convert(c)) return false;
  }
  return true;
}

template <class T> void appendPrintf(std::string *out, const std::string &spec, T value) {
  // Measures first and then prints. snprintf needs a byte for its terminator, so the string grows
  // by n + 1 and is trimmed by one afterwards: 42 with "%5d" gives n = 5. An empty or failed
  // result adds nothing.
  const int n = std::snprintf(nullptr, 0, spec.c_str(), value);
  if (n <= 0) return;
  const size_t at = out->size();
  out->resize(at + static_cast<size_t>(n) + 1);
  std::snprintf(out->data() + at, static_cast<size_t>(n) + 1, spec.c_str(), value);
  out->resize(at + static_cast<size_t>(n));
}

void logMismatch(const char *format, const char *why) {
  DebugLog(why, format);
}

} // namespace

// Lists the kinds in the order in which the arguments are used: "%*.*f" gives Int, Int, Real.
// *kinds is replaced only when the whole format parses, and may be null for a plain check.
bool FormatConversions(const char *format, std::vector<FormatArg::Kind> *kinds) {
  if (format == nullptr) return false;
  std::vector<FormatArg::Kind> found;
  const bool ok = walk(format, [](std::string_view) {}, [&](const Conversion &c) {
    if (c.widthArg) found.push_back(FormatArg::Int);
    if (c.precisionArg) found.push_back(FormatArg::Int);
    found.push_back(kindOf(c.type));
    return true;
  });
  if (ok && kinds != nullptr) *kinds = std::move(found);
  return ok;
}

// Builds the text piece by piece, taking arguments strictly left to right. One bad conversion
// discards everything built so far and returns the format itself, so the reader still sees a text.
// Arguments left over at the end are ignored.
std::string FormatArgs(const char *format, std::initializer_list<FormatArg> args) {
  if (format == nullptr) return {};
  std::string out;
  const FormatArg *next = args.begin();
  const char *why = nullptr;
  const auto take = [&](FormatArg::Kind kind) -> const FormatArg * {
    if (next == args.end()) {
      why = "format asks for more arguments than given";
      return nullptr;
    }
    if (next->kind != kind) {
      why = "format conversion does not match its argument";
      return nullptr;
    }
    // Moves on only after a match; a refusal sets why and stops the walk.
    return next++;
  };
  const bool ok = walk(
      format, [&](std::string_view text) { out.append(text); },
      [&](const Conversion &c) {
        std::string spec = "%" + c.flags;
        if (c.widthArg) {
          const FormatArg *w = take(FormatArg::Int);
          if (w == nullptr) return false;
          if (w->i < -kMaxField || w->i > kMaxField) {
            why = "format width out of range";
            return false;
          }
          // A negative width turns into a '-' flag: -8 with "%*d" gives "%-8d", which aligns left
          // just as printf does for a negative '*'.
          spec += std::to_string(w->i);
        } else if (c.width >= 0) {
          spec += std::to_string(c.width);
        }
        if (c.hasPrecision) {
          long precision = c.precision;
          if (c.precisionArg) {
            const FormatArg *pr = take(FormatArg::Int);
            if (pr == nullptr) return false;
            // Only the upper end is limited, because a negative precision is legal in C and means
            // none; it is then left out of the spec.
            if (pr->i > kMaxField) {
              why = "format precision out of range";
              return false;
            }
            precision = static_cast<long>(pr->i);
          }
          if (precision >= 0) spec += "." + std::to_string(precision);
        }
        // The value comes after any '*' arguments, the same order that printf uses.
        const FormatArg *a = take(kindOf(c.type));
        if (a == nullptr) return false;
        switch (a->kind) {
        case FormatArg::Text:
          // The length is dropped, so "%ls" prints as "%s", matching the narrow text passed here.
          // A null text prints as "(null)" and does not reach snprintf.
          appendPrintf(&out, spec + "s", a->s != nullptr ? a->s : "(null)");
          break;
        case FormatArg::Real:
          // An 'l' or 'L' from the text is dropped, because the spec must match the type of a->d
          // and not what the text claims.
          appendPrintf(&out, spec + c.type, a->d);
          break;
        case FormatArg::Int: {
          const bool isSigned = c.type == 'd' || c.type == 'i';
          if (c.type == 'c') {
            appendPrintf(&out, spec + "c", static_cast<int>(static_cast<unsigned char>(a->i)));
          } else if (c.length == "hh") {
            // The value is cut to the stated size before printing: 300 with "%hhu" prints 44.
            if (isSigned) appendPrintf(&out, spec + "hh" + c.type, static_cast<signed char>(a->i));
            else appendPrintf(&out, spec + "hh" + c.type, static_cast<unsigned char>(a->i));
          } else if (c.length == "h") {
            if (isSigned) appendPrintf(&out, spec + "h" + c.type, static_cast<short>(a->i));
            else appendPrintf(&out, spec + "h" + c.type, static_cast<unsigned short>(a->i));
          } else if (isSigned) {
            // The other lengths, and none, print at the full width of a->i, so 5000000000 with
            // "%d" is not cut.
            appendPrintf(&out, spec + "ll" + c.type, a->i);
          } else {
            appendPrintf(&out, spec + "ll" + c.type, static_cast<unsigned long long>(a->i));
          }
          break;
        }
        }
        return true;
      });
  if (!ok) {
    // why is still null when the parser refused the format before any argument was taken.
    logMismatch(format, why != nullptr ? why : "malformed format");
    return format;
  }
  return out;
}

bool FormatArgsInto(char *buffer, size_t size, const char *format,
                    std::initializer_list<FormatArg> args) {
  if (buffer == nullptr || size == 0) return false;
  const std::string text = FormatArgs(format, args);
  // One byte is kept for the terminator: a buffer of 6 takes a text of 5 bytes whole. Longer texts
  // are cut, and the function then returns false.
  const size_t n = text.size() < size ? text.size() : Utf8PrefixLength(text, size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return n == text.size();
}

void PrintArgs(const char *format, std::initializer_list<FormatArg> args) {
  const std::string text = FormatArgs(format, args);
  // The finished text goes through "%s", so a '%' that came from an argument is not read as a
  // conversion again.
  acutPrintf("%s", text.c_str());
}
