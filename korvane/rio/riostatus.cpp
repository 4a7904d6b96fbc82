// Texts of the file layer's statuses and their printer.
#include <cstdio>
#include <cstring>

#include "korvane/rio/rioformat.h"

namespace {

struct StatusText {
  rioStatus code;
  const char* text;
};

// Searched by code, so the order of rows is free. RIO_TIFF_WARNING has no row and therefore reads
// as "unknown error", as does -6.
constexpr StatusText kTexts[] = {
    {RIO_OK, "successful operation"},
    {RIO_EOP, "EOP in input data"},
    {RIO_UNKNOWN_FORMAT, "unknown raster format type"},
    {RIO_NO_MEMORY, "out of memory"},
    {RIO_BAD_PARAMETER, "parameter out of range or illegal value"},
    {RIO_WRONG_MODE, "wrong mode for this operation"},
    {RIO_BAD_STREAM, "Stream not opened correctly"},
    {RIO_IO_ERROR, "Stream I/O error"},
    {RIO_BAD_RCB, "RCB not open correctly"},
    {RIO_UNEXPECTED_EOF, "unexpected input Stream EOF"},
    {RIO_BAD_HEADER, "bad header data"},
    {RIO_BAD_DATA, "undecipherable or illegal raster data"},
    {RIO_UNSUPPORTED, "raster format extension not supported"},
    {RIO_BAD_COLUMNS, "too many or too few columns"},
    {RIO_BAD_ROWS, "too many or too few rows"},
    {RIO_NOT_IMPLEMENTED, "read or write function not implemented"},
    {RIO_INTERNAL, "internal or debugging error"},
};

}  // namespace

const char* rioStatusText(rioStatus status) {
  // strerror may reuse its storage, so this text must be used or copied before the next strerror
  // call; the table's texts last for the whole run.
  if (status > 0) return std::strerror(status);
  for (const StatusText& t : kTexts)
    if (t.code == status) return t.text;
  return "unknown error";
}

// The answer is printf's: the number of characters sent to stdout, label not counted, or a
// negative value on failure.
int rioPrintStatus(const char* label, rioStatus status) {
  if (label) std::fprintf(stderr, "%s: ", label);
  return std::printf("%s\n", rioStatusText(status));
}
