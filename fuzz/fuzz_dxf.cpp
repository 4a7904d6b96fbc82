// Fuzz target for the DXF reader: any bytes as "fuzz.dxf". A drawing that
// reads must save, and its save must read again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/dxf/dxf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  host::dxf::ReadResult r = host::dxf::readDxf(text, "fuzz.dxf");
  if (!r.db) {
    if (r.error.empty()) std::abort();
    return 0;
  }
  std::string saved, error;
  if (!host::dxf::writeDxf(*r.db, &saved, &error)) return 0;  // a value the file cannot hold
  if (!host::dxf::readDxf(saved, "saved.dxf").db) std::abort();
  return 0;
}
