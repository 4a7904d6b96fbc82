// A simulated parallel port for tests: keeps the bytes each port received and
// can raise a status byte (time-out, I/O error, paper out) once a given number
// of bytes has been sent.
#pragma once

#include <cstdint>
#include <vector>

#include "translator/printerport.h"

class SimulatedPrinterPort final : public PrinterPortService {
 public:
  // From the moment `bytesBeforeStop` bytes have been sent, every status read
  // answers `stopStatus` (0: never).
  void StopAfter(size_t bytesBeforeStop, uint8_t stopStatus);

  void Initialise(int32_t port) override;
  uint8_t ReadStatus(int32_t port) override;
  void SendByte(int32_t port, uint8_t byte) override;
  void Release(int32_t port) override;

  const std::vector<uint8_t>& Received(int32_t port) const { return received_[slot(port)]; }
  int32_t Initialisations(int32_t port) const { return initialisations_[slot(port)]; }
  int32_t Releases(int32_t port) const { return releases_[slot(port)]; }

 private:
  static int slot(int32_t port) { return port >= 1 && port <= 3 ? port : 0; }
  std::vector<uint8_t> received_[4];
  int32_t initialisations_[4] = {};
  int32_t releases_[4] = {};
  size_t stopAfter_ = 0;
  uint8_t stopStatus_ = 0;
};
