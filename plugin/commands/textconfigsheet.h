// The text-recognition settings sheet, in its command-line form until the
// sheet's own library comes: a keyword loop over the settings record.
#pragma once

#include "textrec/textconfig.h"

// Releases every array and string of the record it is given and writes the
// record back with new ones (made with alloc), also when the input ends;
// text is not used by the command-line form. Always 1.
int do_textconfigC(TextConfigParams *params, promptTextFunc text, textConfigAllocFunc alloc,
                   textConfigFreeFunc release);
