// The questions recognition puts to the user about doubtful characters and
// trained glyphs, asked on the command line until the verification dialog's
// library comes.
#pragma once

#include "textrec/textpanel.h"

// Which answers the character question offers: 0 while converting, 1 while
// reviewing trained glyphs (where skipping deletes the glyph).
void SetCharacterButtonSet(int set);

// Shows where the character is and what it was read as, and asks its label:
// Enter accepts the label shown, a text replaces it (the text, a comma and
// whole degrees also set its orientation), "*" skips the character
// (ignored, or deleted from the font under review), the end of the input
// cancels. Mode 1 learns every accepted character with a label. 1 accept,
// -1 skip, 0 cancel.
int verifyCharacterCallback(int mode, char *label, int labelLength, double *size, double *orientation,
                            int confidence, ocrDrawFunc image, ocrDrawFunc frame, int *train);
