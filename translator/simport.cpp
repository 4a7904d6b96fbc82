// The simulated parallel port.
#include "translator/simport.h"

// Records the bytes sent to each port and counts its starts and releases; the stop limit is
// compared with each port's own byte count.
void SimulatedPrinterPort::StopAfter(size_t bytesBeforeStop, uint8_t stopStatus) {
  stopAfter_ = bytesBeforeStop;
  stopStatus_ = stopStatus;
}

void SimulatedPrinterPort::Initialise(int32_t port) { ++initialisations_[slot(port)]; }

uint8_t SimulatedPrinterPort::ReadStatus(int32_t port) {
  // 0x90 has none of the stop bits 0x01, 0x08 and 0x20.
  return stopStatus_ && received_[slot(port)].size() >= stopAfter_ ? stopStatus_ : 0x90;
}

void SimulatedPrinterPort::SendByte(int32_t port, uint8_t byte) {
  received_[slot(port)].push_back(byte);
}

void SimulatedPrinterPort::Release(int32_t port) { ++releases_[slot(port)]; }
