// The call trace: when VYRTRACE names a file, every RasterEdit call is
// appended to it as C statements that fill the command's record and repeat
// the call, so that a failing sequence can be replayed. The file is opened
// and closed on every call, so a later crash loses nothing already written.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "engine/engineops.h"
#include "engine/tracetable.h"
#include "engine/tracetext.h"

namespace {

// Set for good once a call finds VYRTRACE unset.
bool traceOff = false;
// The header line is written once per process.
bool firstTrace = true;

// Reads the field through memcpy, so the offset needs no particular alignment and no cast record
// pointer is dereferenced. T must be the field's exact type, since its size alone decides how many
// bytes are taken.
template <class T>
T fieldAt(const void* record, uint32_t offset) {
  T value;
  std::memcpy(&value, static_cast<const char*>(record) + offset, sizeof value);
  return value;
}

// The polygon is embedded in the record at item.offset, and its vertex list is reached through a
// pointer. Points are written first, then the count, then the pointer to aPoints. A null list or a
// count of zero or less writes no points, but the last two statements still follow.
void writeVertices(FILE* f, const TraceItem& item, const void* record) {
  const auto* poly = reinterpret_cast<const G_PGON*>(static_cast<const char*>(record) + item.offset);
  const int32_t count = G_PGON_VERTCNT(poly);
  const G_POINT* points = G_PGON_VERTLST(poly);
  for (int32_t i = 0; points && i < count; ++i) {
    std::fprintf(f, "    G_XPOINT(&aPoints[%d]) = %f;\n", i, G_XPOINT(&points[i]));
    std::fprintf(f, "    G_YPOINT(&aPoints[%d]) = %f;\n", i, G_YPOINT(&points[i]));
  }
  // The item's text is a macro prefix: text P and lhs r give P_VERTCNT(&r) here and P_VERTLST(&r)
  // below.
  const std::string count_lhs = std::string(item.text) + "_VERTCNT(&" + item.lhs + ")";
  std::fprintf(f, "%s%d;\n", traceAssignment(count_lhs.c_str(), 0).c_str(), count);
  std::fprintf(f, "    %s_VERTLST(&%s)  = &aPoints[0];\n", item.text, item.lhs);
}

// Takes no item because the whole record is read as a reditWarp. If either point array is null,
// nothing is written, not even for the other array.
void writeWarpPoints(FILE* f, const void* record) {
  const auto* warp = static_cast<const reditWarp*>(record);
  const int32_t count = REDIT_WARP_NUMBER_OF_POINTS(warp);
  if (!warp->sourcePoints || !warp->destPoints) return;
  for (int32_t i = 0; i < count; ++i) {
    const G_POINT* s = REDIT_WARP_SOURCE_POINT(warp, i);
    const G_POINT* d = REDIT_WARP_DEST_POINT(warp, i);
    std::fprintf(f, "    G_XPOINT( REDIT_WARP_SOURCE_POINT((reditWarp *) &aHandleWarp, cVerts) )  = %f;\n",
                 G_XPOINT(s));
    std::fprintf(f, "    G_YPOINT( REDIT_WARP_SOURCE_POINT((reditWarp *) &aHandleWarp, cVerts) )  = %f;\n",
                 G_YPOINT(s));
    std::fprintf(f, "    G_XPOINT( REDIT_WARP_DEST_POINT((reditWarp *) &aHandleWarp, cVerts) )  = %f;\n",
                 G_XPOINT(d));
    std::fprintf(f, "    G_YPOINT( REDIT_WARP_DEST_POINT((reditWarp *) &aHandleWarp, cVerts) )  = %f;\n",
                 G_YPOINT(d));
  }
}

// The record holds only a pointer to the widths. When it is not null, kTraceWidthCount doubles are
// read through it, so the caller's array must be at least that long.
void writeWidths(FILE* f, const TraceItem& item, const void* record) {
  const double* widths = fieldAt<const double*>(record, item.offset);
  if (widths)
    for (int i = 0; i < kTraceWidthCount; ++i)
      std::fprintf(f, "    aLineWidths[%d] = %f;\n", i, widths[i]);
  std::fprintf(f, "    %s  = %s;\n", item.lhs, widths ? "&aLineWidths[0]" : "NULL");
}

// A printable character as a constant; any other byte (blank included, and
// the two that would need escaping) as its number.
void writeChar(FILE* f, const std::string& lhs, char c) {
  // Where char is signed, byte 0xE9 would otherwise print as -23; unsigned it prints as 233.
  const auto byte = static_cast<unsigned char>(c);
  if (byte > 0x20 && byte < 0x7f && c != '\'' && c != '\\')
    std::fprintf(f, "%s'%c';\n", lhs.c_str(), c);
  else
    std::fprintf(f, "%s%d;\n", lhs.c_str(), int(byte));
}

// The item's kind decides which type is read at its offset, so a table entry whose kind disagrees
// with the record's field would print wrong bytes.
void writeItem(FILE* f, const TraceItem& item, const void* record) {
  const std::string lhs = traceAssignment(item);
  switch (item.kind) {
    case TraceKind::Real:
      std::fprintf(f, "%s%f;\n", lhs.c_str(), fieldAt<double>(record, item.offset));
      break;
    // Plain %f keeps six decimals and would turn pi/2 into 1.570796; 22 decimals let the replay
    // get the same double for angles of ordinary size.
    case TraceKind::Angle:
      std::fprintf(f, "%s%3.22f;\n", lhs.c_str(), fieldAt<double>(record, item.offset));
      break;
    case TraceKind::Int:
      std::fprintf(f, "%s%d;\n", lhs.c_str(), fieldAt<int32_t>(record, item.offset));
      break;
    case TraceKind::Uint:
      std::fprintf(f, "%s%u;\n", lhs.c_str(), fieldAt<uint32_t>(record, item.offset));
      break;
    case TraceKind::Short:
      std::fprintf(f, "%s%d;\n", lhs.c_str(), int(fieldAt<int16_t>(record, item.offset)));
      break;
    case TraceKind::FileName: {
      // A char[256] field; a name that fills it without its NUL stops at its end.
      const char* field = static_cast<const char*>(record) + item.offset;
      const std::string name(field, strnlen(field, REDIT_PATH_CHARS));
      std::fprintf(f, "    strcpy(%s, \"%s\");\n", item.lhs, escapeBackslashes(name.c_str()).c_str());
      break;
    }
    // Only whether the pointer is null matters: its address would mean nothing in a replay, so one
    // of two fixed texts stands for it.
    case TraceKind::Role:
      std::fprintf(f, "%s%s;\n", lhs.c_str(),
                   fieldAt<void*>(record, item.offset) ? item.text : item.nullText);
      break;
    case TraceKind::Fixed:
      std::fprintf(f, "%s%s;\n", lhs.c_str(), item.text);
      break;
    case TraceKind::Vertices:
      writeVertices(f, item, record);
      break;
    case TraceKind::WarpPoints:
      writeWarpPoints(f, record);
      break;
    case TraceKind::Char:
      writeChar(f, lhs, fieldAt<char>(record, item.offset));
      break;
    case TraceKind::Widths:
      writeWidths(f, item, record);
      break;
  }
}

// Assignments come before the call because the replayed call reads the variable they fill. A code
// absent from the table leaves just a note with its number, and a Silent one leaves nothing.
void writeStatements(FILE* f, int32_t code, const void* handle) {
  const TraceCommand* command = traceCommand(code);
  if (!command) {
    std::fprintf(f, "    Unknown command = %d;\n", code);
    return;
  }
  switch (command->call) {
    case TraceCall::Silent:
      return;
    case TraceCall::Custom:
      writeTextCommand(f, code, handle);
      std::fprintf(f, "    RasterEdit(%s, &%s);\n", command->name, command->variable);
      return;
    case TraceCall::OneArg:
      std::fprintf(f, "    RasterEdit(%s);\n", command->name);
      return;
    default:
      break;
  }
  for (const TraceItem& item : command->items) writeItem(f, item, handle);
  // Whatever call kind remains here passes NULL, after any items it has.
  if (command->call == TraceCall::Variable)
    std::fprintf(f, "    RasterEdit(%s, &%s);\n", command->name, command->variable);
  else
    std::fprintf(f, "    RasterEdit(%s, NULL);\n", command->name);
}

}  // namespace

// The environment is read again on each call while tracing is on, so a changed path takes effect
// at the next call. Once the variable is found unset, setting it later does nothing.
void traceRasterEditCall(int32_t code, const void* handle) {
  if (traceOff) return;
  const char* path = std::getenv("VYRTRACE");
  if (!path) {
    traceOff = true;
    return;
  }
  // A failed open drops this call's trace only: neither flag changes, so the next call tries again
  // and still writes the header.
  FILE* f = std::fopen(path, "a+");
  if (!f) return;
  if (firstTrace) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[64] = "";
    // asctime_r needs at least 26 bytes and ends its text with a newline, so a blank line follows
    // the header.
    if (localtime_r(&now, &local) && asctime_r(&local, text))
      std::fprintf(f, "\n// This trace created %s\n", text);
    firstTrace = false;
  }
  writeStatements(f, code, handle);
  std::fflush(f);
  std::fclose(f);
}
