// The maker's run-length format (3): rows of 4-byte run records after the
// maker's header, with end-of-row and end-of-page bits.
#pragma once

#include "korvane/rio/rcb.h"

rioStatus rioRnlDecodeSline(RCB* rcb, const rioFormatDriver* table = nullptr);
rioStatus rioRnlEncodeSline(RCB* rcb, const rioFormatDriver* table = nullptr);
rioStatus rioRnlFinishPage(RCB* rcb, const rioFormatDriver* table = nullptr);
rioStatus rioRnlClose(RCB* rcb, const rioFormatDriver* table = nullptr);
