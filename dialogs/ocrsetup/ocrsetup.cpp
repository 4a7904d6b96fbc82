// The library's call: the sheet is not shown yet, the record stays as given.
#include "dialogs/ocrsetup/ocrsetup.h"

int do_textconfigC(TextConfigParams *, promptTextFunc, textConfigAllocFunc, textConfigFreeFunc) { return 1; }
