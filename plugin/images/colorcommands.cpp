// The colour conversion offer's smallest form: nothing is converted.
#include "plugin/images/colorcommands.h"

int OfferColorConversion(int, host::ObjectId) { return 0; }
