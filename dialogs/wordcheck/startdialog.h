// One call of the dialog: the caller's values copied into a working record,
// the dialog run on them, and on OK the results copied back into the
// caller's buffers. The exported call hands its arguments here; tests call it
// directly to read the record of what was shown.
#pragma once

#include "dialogs/wordcheck/wordcheckform.h"

namespace wordcheck {

struct StartArguments {
  int verifyMode = 0;
  int buttonMode = 0;
  char *wordText = nullptr;
  int wordTextLen = 0;
  double *wordSize = nullptr;
  double *wordOrientation = nullptr;
  int confidence = 0;
  PanelColors colors;
  ocrDrawFunc drawLayer1 = nullptr;
  ocrDrawFunc drawLayer2 = nullptr;
  int *outAccepted = nullptr;
  int *outTrain = nullptr;
  int *outUnchanged = nullptr;
  promptTextFunc promptText = nullptr;
};

// RastStartDialog's result for these arguments; record, when given, is
// filled with what the dialog showed.
int startDialog(const StartArguments &arguments, FormRecord *record);

} // namespace wordcheck
