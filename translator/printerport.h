// Output to a parallel printer port: the process's port state, the port service
// (initialise, read the status byte, send a byte) and the write function a
// stream uses to send its blocks to the port. Ports lpt1 to lpt3 are the
// parallel-port devices /dev/lp0 to /dev/lp2; tests put a simulated port in
// their place.
#pragma once

#include <cstddef>
#include <cstdint>

// Status bits that stop a write.
constexpr uint8_t PRINTER_TIMED_OUT = 0x01;
constexpr uint8_t PRINTER_IO_ERROR = 0x08;
constexpr uint8_t PRINTER_OUT_OF_PAPER = 0x20;
constexpr uint8_t PRINTER_STOP_BITS = PRINTER_TIMED_OUT | PRINTER_IO_ERROR | PRINTER_OUT_OF_PAPER;

struct PrinterPortState {
  int32_t port = 0;     // 1 to 3 for lpt1 to lpt3
  uint8_t status = 0;   // the status byte that last stopped a write
  int32_t started = 0;  // the port was initialised for this translation
};

// The one port record of the process; each translation to a port refills it.
extern PrinterPortState printerPortState;

class PrinterPortService {
 public:
  virtual ~PrinterPortService() = default;
  virtual void Initialise(int32_t port) = 0;
  // A byte carrying PRINTER_TIMED_OUT, PRINTER_IO_ERROR and PRINTER_OUT_OF_PAPER.
  virtual uint8_t ReadStatus(int32_t port) = 0;
  virtual void SendByte(int32_t port, uint8_t byte) = 0;
  // The translation is over: let go of the port.
  virtual void Release(int32_t port) = 0;
};

// The service in use: the parallel-port devices unless another was set.
PrinterPortService* PrinterPortCurrentService();
// Sets the service (null: the devices again); returns the one it replaces.
PrinterPortService* PrinterPortSetService(PrinterPortService* service);

// fwrite's shape with the port state in place of the file: initialises the port
// on its first call, then sends byte by byte while the status has none of the
// stop bits; a stopping status is kept in the state. Returns the bytes sent.
size_t PrinterPortWrite(const void* bytes, size_t size, size_t count, void* state);
