// The questions recognition puts to the user about doubtful characters and
// words and about trained glyphs, shown in the word-verification dialog; and
// the text source that dialog and the settings sheet take their texts from.
#pragma once

#include "plugin/commands/textprompts.h"
#include "textrec/textpanel.h"

// Which buttons the character dialog offers: 0 while converting, 1 while
// reviewing trained glyphs (where Ignore deletes the glyph).
void SetCharacterButtonSet(int set);

// Shows the word-verification dialog (the library's call, its arguments in
// its order) and answers its result.
int doRastStartDialog(void *parentWnd, int verifyMode, int buttonMode, char *wordText, int wordTextLen,
                      double *wordSize, double *wordOrientation, int confidence, int layer1Red, int layer1Green,
                      int layer1Blue, int backRed, int backGreen, int backBlue, int layer2Red, int layer2Green,
                      int layer2Blue, ocrDrawFunc drawLayer1, ocrDrawFunc drawLayer2, int *outAccepted, int *outTrain,
                      int *outUnchanged, const char *(*promptText)(int));

// The character question: mode 1 asks whether to train, 3 does not. The
// label (labelLength bytes; the buffer has a byte more) takes the text
// accepted, cut on a character boundary; the size (pixels) and orientation
// (degrees) what the dialog holds; *train the train answer. 1 OK, -1 Ignore,
// 0 Cancel or failure.
int verifyCharacterCallback(int mode, char *label, int labelLength, double *size, double *orientation,
                            int confidence, ocrDrawFunc image, ocrDrawFunc frame, int *train);

// The word question: shown is the word put to the user, chosen (length bytes
// and a terminator) receives the answer: the word shown on Ignore. *train
// asks whether training is offered (0: the question is hidden) and answers
// whether to learn. The size box shows the word's number of characters.
// 1 OK, -1 Ignore, 0 Cancel or failure.
int verifyWordCallback(const char *recognised, const char *proposal, const char *shown, char *chosen, int length,
                       double *orientation, int confidence, ocrDrawFunc image, ocrDrawFunc frame, int *train);
