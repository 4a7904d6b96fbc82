// The run-record format (1): each row a list of 8-byte (start, end) records
// ended by an end-of-row record; no header, the page ends with the file.
#pragma once

#include "korvane/rio/rcb.h"

rioStatus rioRunRecordReadHeader(RCB* rcb, const rioFormatDriver* table = nullptr);
rioStatus rioRunRecordReadLine(RCB* rcb, const rioFormatDriver* table = nullptr);
rioStatus rioRunRecordWriteLine(RCB* rcb, const rioFormatDriver* table = nullptr);
