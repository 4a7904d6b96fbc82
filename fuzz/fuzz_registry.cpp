// Fuzz target for the registry file reader: any bytes as the registry file,
// then the values of a key read, a value written, and the file read again.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/registry.h"

namespace {
const std::string kKey = "HKEY_CURRENT_USER\\Software\\VYR\\Imgconvert\\Default";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static char folder[] = "/tmp/fuzz_registryXXXXXX";
  if (!mkdtemp(folder)) std::abort();
  setenv("XDG_CONFIG_HOME", folder, 1);
  mkdir((std::string(folder) + "/korvane").c_str(), 0700);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(RegistryFilePath().c_str(), "wb");
  if (!f) std::abort();
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  RegistryValue v;
  for (const std::string& name : RegistryValueNames(kKey)) RegistryQueryValue(kKey, name, &v);
  // What is written reads back, whatever the file held before.
  v.type = RegistryValueType::Text;
  v.text.assign(reinterpret_cast<const char*>(data), size < 64 ? size : 64);
  if (RegistrySetValue(kKey, "Fuzz", v)) {
    RegistryValue back;
    if (!RegistryQueryValue(kKey, "fuzz", &back) || back.text != v.text) std::abort();
  }
  return 0;
}
