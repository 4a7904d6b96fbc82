// The colour image's smallest form: no colour tool is available yet.
#include "plugin/images/colorimage.h"

int CZevColorImage::Initialize() { return 0; }

int CZevColorImage::ConvertToBitonal() { return 0; }
