// Screen switches and error-status texts for modules, beside the facade.
// The host has one screen, so both switches only answer that they are done.
#pragma once

#include "host/db/object.h"

// Text of a database outcome for messages.
const char *acadErrorStatusText(host::Es status);

extern "C" {
// RTNORM with a drawing open, else RTERROR.
int acedGraphScr();
int acedTextPage();
}
