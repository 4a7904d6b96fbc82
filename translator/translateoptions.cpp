// The driver's argument vector: options, their values and the two file names.
#include <strings.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "korvane/rio/formatkeys.h"
#include "translator/translate.h"

namespace {

// The longest leading decimal number of the text, as strtod reads it (leading
// blanks, a sign, digits with one point, an exponent), or 0 when there is none.
// Hexadecimal, infinities and NaN are not decimal numbers here.
double leadingDecimal(const char* text) {
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  const char* start = p;
  if (*p == '+' || *p == '-') ++p;
  size_t mantissa = 0;
  while (*p >= '0' && *p <= '9') ++p, ++mantissa;
  if (*p == '.') {
    ++p;
    while (*p >= '0' && *p <= '9') ++p, ++mantissa;
  }
  if (mantissa == 0) return 0;
  const char* end = p;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    if (*q >= '0' && *q <= '9') {
      while (*q >= '0' && *q <= '9') ++q;
      end = q;
    }
  }
  // The pattern is decimal only, so strtod (in the C locale the program keeps)
  // reads exactly it, overflow and underflow included.
  return std::strtod(std::string(start, end).c_str(), nullptr);
}

bool inResolutionRange(double v) { return v >= 50 && v <= 10000; }

// Port names in any case; the name itself is left as given.
bool isPortName(const char* name) {
  return strcasecmp(name, "lpt1") == 0 || strcasecmp(name, "lpt2") == 0 ||
         strcasecmp(name, "lpt3") == 0;
}

int32_t refuse(const char* text) {
  ShowTranslateError(text);
  return 0;
}

}  // namespace

int32_t ParseTranslateOptions(int32_t count, char** vector, TranslateRequest* request) {
  for (int32_t i = 1; i < count; ++i) {
    char* element = vector[i];
    if (element[0] == '-') {
      LowerCaseAscii(element);
      if (i + 1 >= count) return refuse("'-' option requires an argument");
      if (std::strcmp(element, "-ext") == 0) {
        request->extension = 1;
        continue;
      }
      char* value = vector[++i];
      if (std::strcmp(element, "-rof") == 0) {
        request->outputFormat = FormatCodeFromKey(value);
      } else if (std::strcmp(element, "-dpi") == 0) {
        request->dpi = leadingDecimal(value);
        if (!inResolutionRange(request->dpi)) return refuse("-dpi option requires a resolution");
      } else if (std::strcmp(element, "-xdpi") == 0) {
        request->xdpi = leadingDecimal(value);
        if (!inResolutionRange(request->xdpi))
          return refuse("-xdpi option requires a resolution from 50 to 10000");
      } else if (std::strcmp(element, "-ydpi") == 0) {
        request->ydpi = leadingDecimal(value);
        if (!inResolutionRange(request->ydpi))
          return refuse("-ydpi option requires a resolution from 50 to 10000");
      } else if (std::strcmp(element, "-odpi") == 0) {
        double v = leadingDecimal(value);
        if (!inResolutionRange(v))
          return refuse("-odpi option requires a resolution from 50 to 10000");
        request->xdpi = request->ydpi = v;
      } else if (std::strcmp(element, "-rot") == 0) {
        double a = std::trunc(leadingDecimal(value));
        if (a != 0 && a != 90 && a != 180 && a != 270)
          return refuse("-rot option requires an angle of 0, 90, 180, or 270");
        request->rotation = int32_t(a);
      } else {
        return refuse("unrecognized option");
      }
      continue;
    }
    if (!request->inputName) {
      request->inputName = element;
      continue;
    }
    if (request->outputName) return refuse("Too many file names");
    if (std::strcmp(element, request->inputName) == 0)
      return refuse("Input file and output file must have different names");
    // Kept as given: on a file system that tells case apart, lower-casing it
    // would write another file than the one named.
    request->outputName = element;
    if (isPortName(element)) {
      request->port = element[3] - '0';
      if (request->outputFormat == RIO_FMT_PCL || request->outputFormat == RIO_FMT_PS)
        return refuse("Printer port only supported for large format plotters");
    }
  }
  if (!request->inputName || !request->outputName)
    return refuse("Input and output filenames required");
  return 1;
}
