// The translator's output format list: the 26 formats the main dialog offers,
// each with the extension its output files get, the key handed to the driver
// after "-rof" and whether it may go to a printer port.
#pragma once

#include <cstdint>
#include <string>

struct OutputFormatEntry {
  const char* name;
  const char* extension;
  const char* key;
  int32_t printer;
};

constexpr int32_t OUTPUT_FORMAT_COUNT = 26;
// The rows in list order, ended by a row with an empty name.
extern const OutputFormatEntry outputFormatList[OUTPUT_FORMAT_COUNT + 1];

// The row named by its index ("0" to "25"), its name or its key (ignoring
// case), a key of the driver's table (the first row of that format), or an
// extension that only one row has; -1 for none.
int32_t FindOutputFormat(const std::string& text);
// 1 when the row's format has a writer in the file layer.
int32_t OutputFormatWritable(int32_t index);
