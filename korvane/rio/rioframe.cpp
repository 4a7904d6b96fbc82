// The file frame: opening an RCB for reading, writing or translating over the
// caller's streams, passing rows through the format drivers, and closing.
#include <cstdlib>
#include <cstring>
#include <utility>

#include "korvane/rio/rcb.h"

namespace {

bool knownFormat(rioFormatId id) { return id >= 1 && id <= RIO_FORMAT_COUNT; }

const rioFormatDriver& driver(rioFormatId id) { return rioFormatTable[id]; }

// An open in progress: runs its steps while the status stays 0, remembers
// which drivers were opened, and on failure gives those drivers their close
// (so that state they keep outside the common fields is released) before the
// RCB goes, with any user data its header reader made.
struct OpenSteps {
  RCB* rcb = nullptr;
  rioStatus status = RIO_OK;
  rioFormatId opened[2] = {0, 0};

  void run(rioFormatId id, rioDriverOp rioFormatDriver::*slot) {
    if (status != RIO_OK) return;
    if (slot == &rioFormatDriver::drvOpen) opened[opened[0] ? 1 : 0] = id;
    status = (driver(id).*slot)(rcb, rioFormatTable);
  }

  RCB* finish(rioStatus* out) {
    // The input keeps the words of a failed open, since the RCB goes.
    if (rcb && rcb->input && rcb->input != rcb->output)
      std::memcpy(rcb->input->errorDetail, status == RIO_OK ? "" : rcb->errorDetail,
                  status == RIO_OK ? 1 : sizeof rcb->errorDetail);
    if (status == RIO_OK) {
      *out = RIO_OK;
      return rcb;
    }
    if (rcb) {
      if (opened[0]) driver(opened[0]).drvClose(rcb, rioFormatTable);
      if (opened[1] && opened[1] != opened[0]) driver(opened[1]).drvClose(rcb, rioFormatTable);
      if (rcb->reading) {
        std::free(rcb->userData);
        rcb->userData = nullptr;
        rcb->copyRcb = 0;
      }
      rioFreeRCB(rcb);
    }
    *out = status;
    return nullptr;
  }
};

}  // namespace

RCB* rioOpenRasterRead(rioStream* input, rioFormatId format, rioStatus* status,
                       rioReadPageFunc pageFunc) {
  OpenSteps open;
  if (format < 0 || format > RIO_FORMAT_COUNT) {
    open.status = RIO_UNKNOWN_FORMAT;
    return open.finish(status);
  }
  open.rcb = rioAllocRCB(&open.status);
  if (!open.rcb) return open.finish(status);
  RCB* rcb = open.rcb;
  rcb->readPageFunc = pageFunc;
  rcb->input = input;
  if (!input) {
    open.status = RIO_BAD_STREAM;
    return open.finish(status);
  }
  rcb->reading = input->mode == RIO_STREAM_READ;
  rcb->writing = input->mode == RIO_STREAM_WRITE;
  if (!rcb->reading) {
    open.status = RIO_BAD_STREAM;
    return open.finish(status);
  }
  rcb->readFormat = format == RIO_FORMAT_DETECT ? rioDetectFormat(rcb, &open.status) : format;
  open.run(rcb->readFormat, &rioFormatDriver::drvOpen);
  open.run(rcb->readFormat, &rioFormatDriver::drvReadHeader);
  open.run(rcb->readFormat, &rioFormatDriver::drvInitLines);
  return open.finish(status);
}

RCB* rioOpenRasterWrite(rioStream* output, int32_t columns, int32_t rows, rioFormatId format,
                        rioStatus* status, rioWritePageFunc pageFunc) {
  OpenSteps open;
  open.rcb = rioAllocRCB(&open.status);
  if (!open.rcb) return open.finish(status);
  RCB* rcb = open.rcb;
  rcb->writePageFunc = pageFunc;
  rcb->output = output;
  if (!output) {
    open.status = RIO_BAD_STREAM;
    return open.finish(status);
  }
  rcb->reading = output->mode == RIO_STREAM_READ;
  rcb->writing = output->mode == RIO_STREAM_WRITE;
  if (!rcb->writing) open.status = RIO_BAD_STREAM;
  else if (columns < 0) open.status = RIO_BAD_COLUMNS;
  else if (rows < 0) open.status = RIO_BAD_ROWS;
  else if (!knownFormat(format)) open.status = RIO_UNKNOWN_FORMAT;
  if (open.status != RIO_OK) return open.finish(status);
  rcb->columns = columns;
  rcb->rows = rows;
  rcb->writeFormat = format;
  open.run(format, &rioFormatDriver::drvOpen);
  open.run(format, &rioFormatDriver::drvInitLines);
  return open.finish(status);
}

RCB* rioOpenRasterCopy(rioStream* input, rioFormatId inputFormat, rioStream* output,
                       rioFormatId outputFormat, rioStatus* status) {
  OpenSteps open;
  open.rcb = rioAllocRCB(&open.status);
  if (!open.rcb) return open.finish(status);
  RCB* rcb = open.rcb;
  if (!input || !output || input->mode != RIO_STREAM_READ || output->mode != RIO_STREAM_WRITE) {
    open.status = RIO_BAD_STREAM;
    return open.finish(status);
  }
  rcb->input = input;
  rcb->output = output;
  rcb->reading = 1;
  rcb->writing = 1;
  rcb->copyRcb = 1;
  if (inputFormat == RIO_FORMAT_DETECT) rcb->readFormat = rioDetectFormat(rcb, &open.status);
  else if (knownFormat(inputFormat)) rcb->readFormat = inputFormat;
  else open.status = RIO_UNKNOWN_FORMAT;
  open.run(rcb->readFormat, &rioFormatDriver::drvOpen);
  open.run(rcb->readFormat, &rioFormatDriver::drvReadHeader);
  open.run(rcb->readFormat, &rioFormatDriver::drvInitLines);
  if (!knownFormat(outputFormat)) {
    open.status = RIO_UNKNOWN_FORMAT;
    return open.finish(status);
  }
  rcb->writeFormat = outputFormat;
  open.run(outputFormat, &rioFormatDriver::drvOpen);
  open.run(outputFormat, &rioFormatDriver::drvInitLines);
  return open.finish(status);
}

int32_t* rioReadRasterSline(RCB* rcb) {
  if (!rcb) return nullptr;
  if (rcb->readFormat == 0) {
    rioRecordError(rcb, RIO_UNKNOWN_FORMAT);
    return nullptr;
  }
  if (!rcb->reading) {
    rioRecordError(rcb, RIO_WRONG_MODE);
    return nullptr;
  }
  rioStatus s = driver(rcb->readFormat).drvReadLine(rcb, rioFormatTable);
  if (s == RIO_OK) {
    if (rcb->rowsRead >= rcb->rows) {
      rioRecordError(rcb, RIO_BAD_ROWS);
      return nullptr;
    }
    ++rcb->rowsRead;
    return rcb->sline;
  }
  if (s == RIO_EOP && rcb->rowsRead < rcb->rows) {
    rioClearRasterError(rcb);
    rioRecordError(rcb, RIO_BAD_ROWS);
  } else {
    rioRecordError(rcb, s);
  }
  return nullptr;
}

rioStatus rioWriteRasterSline(RCB* rcb) {
  if (!rcb) return RIO_BAD_RCB;
  if (!rcb->writing) return rioRecordError(rcb, RIO_WRONG_MODE);
  if (rcb->writeFormat == 0) return rioRecordError(rcb, RIO_UNKNOWN_FORMAT);
  // A driver that failed a row may be left mid-way (a band half coded, a
  // table not grown): no later row reaches it.
  if (rcb->rowFailure != RIO_OK) {
    ++rcb->rowsWritten;
    return rioRecordError(rcb, rcb->rowFailure);
  }
  rioStatus s = rioWriteHeaderOnce(rcb);
  if (s == RIO_OK) s = driver(rcb->writeFormat).drvWriteLine(rcb, rioFormatTable);
  ++rcb->rowsWritten;
  if (s != RIO_OK) {
    rcb->rowFailure = s;
    rioRecordError(rcb, s);
  }
  return s;
}

rioStatus rioWriteHeaderOnce(RCB* rcb) {
  if (rcb->headerWritten) return RIO_OK;
  rcb->headerWritten = 1;
  return driver(rcb->writeFormat).drvWriteHeader(rcb, rioFormatTable);
}

rioStatus rioSwapRasterSlines(RCB* rcb) {
  if (!rcb) return RIO_BAD_RCB;
  if (rcb->slineCount == 2) std::swap(rcb->sline, rcb->previousSline);
  return RIO_OK;
}

rioStatus rioCloseRaster(RCB* rcb) {
  if (!rcb) return RIO_BAD_RCB;
  // The first failure is the answer: a row lost, the page not completed, a
  // driver's close.
  rioStatus result = RIO_OK;
  auto keep = [&result](rioStatus s) {
    if (result == RIO_OK) result = s;
  };
  if (rcb->writing && rcb->writeFormat != 0) {
    const rioFormatDriver& d = driver(rcb->writeFormat);
    keep(rcb->rowFailure);
    keep(d.drvFinishWrite(rcb, rioFormatTable));
    // A page that lost a row is not the page asked for, however the driver
    // completed it.
    if (rcb->rowFailure != RIO_OK && rcb->output) rcb->output->ok = 0;
    keep(d.drvClose(rcb, rioFormatTable));
  }
  if (rcb->reading && rcb->readFormat != 0 && rcb->readFormat != rcb->writeFormat)
    keep(driver(rcb->readFormat).drvClose(rcb, rioFormatTable));
  rioFreeRCB(rcb);
  return result;
}
