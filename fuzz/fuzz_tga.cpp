// Fuzz target: arbitrary bytes as a TGA file for our own TGA reader, under a
// small pixel limit; a picture that reads is written back as TGA.
#include "fuzz/codecfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return codecfuzz::readAndWrite(data, size, host::codec::readTga, host::codec::writeTga);
}
