// Checked printf-style formatting of catalogue texts. A catalogue is data, so
// its texts are never handed to printf: each conversion of the text is checked
// against the type of the argument in its place (integers for d i u o x X c
// and for '*' widths, floating point for f F e E g G a A, strings for s),
// with the flags - + space # 0, widths, precisions, '*' and the length
// modifiers h hh l ll L z j t. A text whose conversions do not match its
// arguments, or that is malformed (an unknown conversion, %n, %p, a
// positional %1$), comes out unformatted (as it stands, %% included) and a
// line goes to the debug log. Extra arguments are ignored.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// One argument as the formatter sees it.
struct FormatArg {
  enum Kind { Int, Real, Text };
  Kind kind;
  long long i = 0;
  double d = 0.0;
  const char *s = nullptr; // null prints "(null)"

  template <class T>
    requires(std::is_integral_v<T> || std::is_enum_v<T>)
  FormatArg(T v) : kind(Int), i(static_cast<long long>(v)) {}
  FormatArg(float v) : kind(Real), d(v) {}
  FormatArg(double v) : kind(Real), d(v) {}
  FormatArg(const char *v) : kind(Text), s(v) {}
  FormatArg(char *v) : kind(Text), s(v) {}
  FormatArg(const std::string &v) : kind(Text), s(v.c_str()) {}
};

// What a format asks for, in order: one kind per argument it consumes ('*'
// widths and precisions count as Int). False when the text is malformed.
bool FormatConversions(const char *format, std::vector<FormatArg::Kind> *kinds);

// The formatted text, or the format itself when it does not fit the args.
std::string FormatArgs(const char *format, std::initializer_list<FormatArg> args);

template <class... A> std::string FormatText(const char *format, const A &...args) {
  return FormatArgs(format, {FormatArg(args)...});
}

// Formats into buffer (size bytes with the terminating zero), cutting the
// text at a character boundary when it is too long. True when it all fit.
bool FormatArgsInto(char *buffer, size_t size, const char *format,
                    std::initializer_list<FormatArg> args);
template <class... A>
bool FormatTextInto(char *buffer, size_t size, const char *format, const A &...args) {
  return FormatArgsInto(buffer, size, format, {FormatArg(args)...});
}

// Formats and prints on the command line (acutPrintf("%s", ...)).
void PrintArgs(const char *format, std::initializer_list<FormatArg> args);
template <class... A> void PrintText(const char *format, const A &...args) {
  PrintArgs(format, {FormatArg(args)...});
}
