// The port state and write function, and the service over the Linux
// parallel-port devices: status register bits read with LPGETSTATUS and mapped
// to the stop bits (paper out as is, the active-low error line as an I/O
// error), write failures kept as a status of their own until the port is let go.
#include "translator/printerport.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

PrinterPortState printerPortState;

namespace {

class ParallelPortDevices final : public PrinterPortService {
 public:
  void Initialise(int32_t port) override {
    Port& p = ports_[index(port)];
    p.failure = 0;
    if (p.fd >= 0) return;
    char path[16];
    std::snprintf(path, sizeof path, "/dev/lp%d", index(port));
    p.fd = open(path, O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (p.fd < 0) p.failure = PRINTER_IO_ERROR;
  }

  uint8_t ReadStatus(int32_t port) override {
    Port& p = ports_[index(port)];
    if (p.fd < 0) return uint8_t(p.failure | PRINTER_IO_ERROR);
    uint8_t status = p.failure;
    int lines = 0;
    if (ioctl(p.fd, LPGETSTATUS, &lines) == 0) {
      if (lines & LP_POUTPA) status |= PRINTER_OUT_OF_PAPER;
      if (!(lines & LP_PERRORP)) status |= PRINTER_IO_ERROR;
    }
    return status;
  }

  void SendByte(int32_t port, uint8_t byte) override {
    Port& p = ports_[index(port)];
    if (p.fd < 0) return;
    for (;;) {
      ssize_t n = write(p.fd, &byte, 1);
      if (n == 1) return;
      if (n < 0 && errno == EINTR) continue;
      p.failure |= n < 0 && errno == ENOSPC                         ? PRINTER_OUT_OF_PAPER
                   : n == 0 || errno == EAGAIN || errno == ETIMEDOUT ? PRINTER_TIMED_OUT
                                                                     : PRINTER_IO_ERROR;
      return;
    }
  }

  void Release(int32_t port) override {
    Port& p = ports_[index(port)];
    if (p.fd >= 0) close(p.fd);
    p.fd = -1;
    p.failure = 0;
  }

 private:
  struct Port {
    int fd = -1;
    uint8_t failure = 0;
  };
  static int index(int32_t port) { return port >= 1 && port <= 3 ? port - 1 : 0; }
  Port ports_[3];
};

ParallelPortDevices devices;
PrinterPortService* current = &devices;

}  // namespace

PrinterPortService* PrinterPortCurrentService() { return current; }

PrinterPortService* PrinterPortSetService(PrinterPortService* service) {
  PrinterPortService* previous = current;
  current = service ? service : &devices;
  return previous;
}

size_t PrinterPortWrite(const void* bytes, size_t size, size_t count, void* arg) {
  auto* state = static_cast<PrinterPortState*>(arg);
  if (!state->started) {
    current->Initialise(state->port);
    state->started = 1;
  }
  const auto* p = static_cast<const uint8_t*>(bytes);
  const size_t n = size * count;
  for (size_t i = 0; i < n; ++i) {
    uint8_t status = current->ReadStatus(state->port);
    if (status & PRINTER_STOP_BITS) {
      state->status = status;
      return i;
    }
    current->SendByte(state->port, p[i]);
  }
  return n;
}
