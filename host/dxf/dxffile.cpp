// The public calls: whole reads and writes with every failure turned into
// a message, and the file system around them.
#include "host/dxf/dxf.h"

#include "host/dxf/builder.h"
#include "host/dxf/error.h"
#include "host/dxf/parsedfile.h"
#include "korvane/rio/outputfile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace host::dxf {

// Turns the parser, the database builder and the writer into calls that hand back a result or a
// message instead of a DxfError or bad_alloc. Reading from disk loads the whole file into one
// string and passes it to the in-memory read, so both share the same handling of parse errors.
// Saving makes the full text in memory before the output file is opened, then writes it, then
// commits it; a drawing that cannot be converted thus leaves the target path alone.
ReadResult readDxf(std::string_view data, const std::string &name) {
  ReadResult result;
  try {
    const ParsedFile file = parseDxf(data);
    result.db = buildDatabase(file, name, &result.warnings);
  } catch (const DxfError &e) {
    result.error = formatError(name, e.line(), e.what());
  } catch (const std::bad_alloc &) {
    result.error = formatError(name, 0, "not enough memory to read the drawing");
  }
  // Any message means no database. Warnings gathered before the failure stay in the result.
  if (!result.error.empty()) result.db.reset();
  return result;
}

ReadResult readDxfFile(const std::string &path, size_t maxBytes) {
  ReadResult result;
  FILE *f = std::fopen(path.c_str(), "rb");
  struct stat st;
  // The order matters: fstat needs an open file, and st holds nothing until fstat has succeeded.
  if (!f || fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
    result.error = formatError(path, 0, f ? "not a regular file" : std::strerror(errno));
    if (f) std::fclose(f);
    return result;
  }
  // Tested before the buffer is allocated. A file of exactly maxBytes passes.
  if (static_cast<uint64_t>(st.st_size) > maxBytes) {
    std::fclose(f);
    result.error = formatError(path, 0, "the file is larger than " + std::to_string(maxBytes) + " bytes");
    return result;
  }
  std::string data;
  try {
    data.resize(static_cast<size_t>(st.st_size));
  } catch (const std::bad_alloc &) {
    std::fclose(f);
    result.error = formatError(path, 0, "not enough memory to read the drawing");
    return result;
  }
  // An empty file skips the read and goes on to readDxf with no data.
  const size_t got = data.empty() ? 0 : std::fread(data.data(), 1, data.size(), f);
  // Has to be asked before fclose, which ends the stream.
  const bool readError = std::ferror(f) != 0;
  std::fclose(f);
  if (readError || got != data.size()) {
    result.error = formatError(path, 0, "the file could not be read whole");
    return result;
  }
  return readDxf(data, path);
}

bool saveDxfFile(const Database &db, const std::string &path, std::string *error) {
  std::string text;
  std::string why;
  try {
    if (!writeDxf(db, &text, &why)) {
      if (error) *error = formatError(path, 0, why);
      return false;
    }
  } catch (const std::bad_alloc &) {
    if (error) *error = formatError(path, 0, "not enough memory to write the drawing");
    return false;
  }
  OutputFile out;
  if (!OpenOutputFile(path.c_str(), &out)) {
    if (error) *error = formatError(path, 0, std::string("cannot be written: ") + std::strerror(errno));
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), out.file) == text.size();
  // Kept at once, because discarding the output file may change errno before the message is made.
  const int writeErrno = errno;
  if (!written) {
    DiscardOutputFile(&out);
    if (error) *error = formatError(path, 0, std::string("writing failed: ") + std::strerror(writeErrno));
    return false;
  }
  if (!CommitOutputFile(&out)) {
    if (error) *error = formatError(path, 0, std::string("could not be put in place: ") + std::strerror(errno));
    return false;
  }
  return true;
}

} // namespace host::dxf
