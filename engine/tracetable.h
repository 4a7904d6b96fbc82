// The statements the call trace writes for each command: one table shared by
// the trace writer and the script reader, so that what is written is exactly
// what a replay reads back.
#pragma once

#include <cstdint>
#include <span>
#include <string>

enum class TraceKind : uint8_t {
  Real,        // "%f"
  Angle,       // "%3.22f"
  Int,         // "%d"
  Uint,        // "%u"
  Short,       // an int16 as "%d"
  FileName,    // strcpy of a char[256] path, backslashes doubled
  Role,        // a callback: its role name when set, else the null text
  Fixed,       // always the given text; a replay sets the field to null
  Vertices,    // aPoints lines, count line and list line of a G_PGON or G_PLINE
  WarpPoints,  // the warp's point pairs, written with the index text cVerts
  Char,        // one 8-bit character as a C character constant, or its number
  Widths,      // aLineWidths lines and the pointer line of eight doubles, or NULL
};

// The number of doubles a Widths field points to.
constexpr int kTraceWidthCount = 8;

struct TraceItem {
  TraceKind kind;
  // The accessor expression assigned to; for Vertices the embedded polygon's
  // expression, whose count and list accessors are built around it.
  const char* lhs;
  uint32_t offset;       // of the field (of the G_PGON for Vertices) in its record
  const char* text;      // role name, fixed text, or G_PGON / G_PLINE
  const char* nullText;  // a null callback: "0" or "NULL"
  uint8_t gap;           // blanks before "="; 0 aligns "=" with the load lines
};

enum class TraceCall : uint8_t {
  Variable,   // RasterEdit(NAME, &variable);
  Null,       // RasterEdit(NAME, NULL);
  Hidden,     // RasterEdit(NAME, NULL); the record is read all the same, so its
              // fields are written before the call under the variable's name
  OneArg,     // RasterEdit(NAME);
  Silent,     // nothing at all
  Custom,     // written by the command's own writer, never replayed
};

struct TraceCommand {
  int32_t code;
  const char* name;
  const char* variable;  // null for the codes without a record
  uint32_t size;         // of the record
  std::span<const TraceItem> items;
  TraceCall call;
  // false: the command works with the CAD host or the recogniser, which a
  // replay does not have (conversion results are simply not delivered)
  bool replayable;
};

// The command of a code; null for the values that name none.
const TraceCommand* traceCommand(int32_t code);
// Every command, in code order.
std::span<const TraceCommand> traceCommands();

// The text of a path inside a C string literal: every backslash doubled.
std::string escapeBackslashes(const char* source);
// The line "    LHS<blanks>= " of an assignment.
std::string traceAssignment(const TraceItem& item);
std::string traceAssignment(const char* lhs, uint8_t gap);
