// Fuzz target for the line network file reader: any bytes as "~net.def". The
// counts it keeps must stay within the network's limits whatever the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "cleantool/ftab.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // fmemopen refuses an empty buffer: an empty file is one byte already read.
  static uint8_t empty[1];
  std::FILE* f = fmemopen(size > 0 ? const_cast<uint8_t*>(data) : empty, size > 0 ? size : 1, "rb");
  if (f == nullptr) std::abort();
  if (size == 0) std::fgetc(f);
  static LineNet net;
  char message[256];
  read_net_def(f, &net, message, sizeof message);
  std::fclose(f);
  if (net.inputs < 0 || net.inputs > kLineNetMaxInputs || net.outputs < 0 || net.outputs > kLineNetMaxOutputs ||
      net.levels < 0 || net.levels > kLineNetMaxLevels)
    std::abort();
  return 0;
}
