// The save of modified images and the read-only warning, in the smallest
// form: no image is written yet, and none is reported.
#include "plugin/images/imagesave.h"

int SaveModifiedImagesAsk(int) { return 0; }

void WarnReadOnlyImages() {}

int SaveDefImage(host::ObjectId, const std::string &, int) { return 0; }
