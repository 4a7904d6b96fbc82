// Fuzz target: arbitrary bytes as a PCX file for our own PCX reader, under a
// small pixel limit; a picture that reads is written back as PCX.
#include "fuzz/codecfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return codecfuzz::readAndWrite(data, size, host::codec::readPcx, host::codec::writePcx);
}
