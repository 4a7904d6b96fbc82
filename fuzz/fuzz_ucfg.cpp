// Fuzz target for the uncurving switch file reader: any bytes as "~ucfg.txt".
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "cleantool/uncurve.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static uint8_t empty[1];
  std::FILE* f = fmemopen(size > 0 ? const_cast<uint8_t*>(data) : empty, size > 0 ? size : 1, "rb");
  if (f == nullptr) std::abort();
  if (size == 0) std::fgetc(f);
  int32_t value = 0;
  const int status = readUncurveConfig(f, &value);
  std::fclose(f);
  if (status != SC_CONFIG_READ && status != SC_CONFIG_BAD) std::abort();
  return 0;
}
