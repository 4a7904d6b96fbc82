// Fuzz target: arbitrary bytes as a BMP file for our own BMP reader, under a
// small pixel limit; a picture that reads is written back as BMP.
#include "fuzz/codecfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return codecfuzz::readAndWrite(data, size, host::codec::readBmp, host::codec::writeBmp);
}
