// The plug-in's side of the colour dialog library: the catalogue lookups
// every call hands over, and the array settings kept while the module is
// loaded (each array dialog starts from what the last one left).
#pragma once

#include "dialogs/colorlib/colorlib.h"

// Main and dialog catalogue texts by number.
extern const PromptLookups ModulePromptLookups;

// Starts at the first-use values of ArrayDialogParams.
extern ArrayDialogParams ArrayDialogSettings;
