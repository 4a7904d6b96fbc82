// The lookups and the kept array settings of the colour dialog library.
#include "plugin/images/colorlibrary.h"

#include "plugin/shell/catalog.h"

const PromptLookups ModulePromptLookups = {&PromptText, &DlgPromptText};

ArrayDialogParams ArrayDialogSettings;
