// The library's two exported calls.
#include "dialogs/wordcheck/wordcheck.h"

#include "dialogs/wordcheck/startdialog.h"

// The window argument is unnamed because it is not used. The other arguments are gathered
// unchecked into one structure; the text, size and result pointers are passed on as they are, so
// results go straight into the caller's buffers.
int RastStartDialog(void *, int verifyMode, int buttonMode, char *wordText, int wordTextLen, double *wordSize,
                    double *wordOrientation, int confidence, int layer1Red, int layer1Green, int layer1Blue,
                    int backRed, int backGreen, int backBlue, int layer2Red, int layer2Green, int layer2Blue,
                    ocrDrawFunc drawLayer1, ocrDrawFunc drawLayer2, int *outAccepted, int *outTrain,
                    int *outUnchanged, promptTextFunc promptText) {
  wordcheck::StartArguments a;
  a.verifyMode = verifyMode;
  a.buttonMode = buttonMode;
  a.wordText = wordText;
  a.wordTextLen = wordTextLen;
  a.wordSize = wordSize;
  a.wordOrientation = wordOrientation;
  a.confidence = confidence;
  // The order must be first pen, background, second pen, as in the parameter list. Each colour
  // value is reduced to its low byte, so 511 becomes 255.
  a.colors = {wordcheck::rgbOf(layer1Red, layer1Green, layer1Blue), wordcheck::rgbOf(backRed, backGreen, backBlue),
              wordcheck::rgbOf(layer2Red, layer2Green, layer2Blue)};
  a.drawLayer1 = drawLayer1;
  a.drawLayer2 = drawLayer2;
  a.outAccepted = outAccepted;
  a.outTrain = outTrain;
  a.outUnchanged = outUnchanged;
  a.promptText = promptText;
  return wordcheck::startDialog(a, nullptr);
}

int dummyfunction(void) { return 1; }
