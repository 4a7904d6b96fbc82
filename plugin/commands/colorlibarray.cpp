// The array dialog's smallest form until the colour dialog library is
// linked into the module: it answers as a user who cancelled.
#include "dialogs/colorlib/colorlib.h"

int ColorLibArray(void *, ArrayDialogParams *params, const PromptLookups *) {
  if (params != nullptr) params->errorCode = 0;
  return 0;
}
