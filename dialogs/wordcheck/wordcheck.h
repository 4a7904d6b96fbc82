// The word-verification dialog library: one modal dialog that shows a word
// or character recognition is unsure of (its text, size, orientation and
// confidence, and a picture of it that the caller paints run by run) and
// lets the user accept it, possibly corrected, ignore it, or cancel. The
// library never sees the raster; the caller owns every buffer it passes and
// the library keeps copies only while the dialog is open. Texts are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>

// Only the calls below leave the library.
#define WORDCHECK_API __attribute__((visibility("default")))

// The run drawer the library hands to the caller's painters: sets pixels
// xStart..xEnd (inclusive) of panel row y, origin at the panel's top-left,
// in the current layer's colour. Outside a paint it does nothing.
typedef void (*ocrSpanFunc)(int xStart, int xEnd, int y);
// A painter of the caller's: paints a width x height panel through span.
typedef void (*ocrDrawFunc)(int width, int height, ocrSpanFunc span);
// The caller's text for a numeric id, or null to keep the library's own.
typedef const char *(*promptTextFunc)(int id);

// The longest text the dialog exchanges, in bytes (a terminator follows).
inline constexpr int kWordVerifyTextMax = 83;
// The word panel, in pixels.
inline constexpr int kWordPanelWidth = 528;
inline constexpr int kWordPanelHeight = 201;

extern "C" {

// The working copy of one call, built by RastStartDialog and handed to the
// dialog.
struct WordVerifyRecord {
  std::int32_t verifyMode;
  std::int32_t buttonMode;
  char text[kWordVerifyTextMax + 1]; // the recognised, later the accepted text
  double size;
  double orientation;
  std::int32_t confidence; // shown only
  std::int32_t accepted;   // 1 from the start
  std::int32_t train;      // the Yes radio's state on OK
};

// Shows the dialog for wordText (wordTextLen bytes at most, 0..83; the
// buffer holds wordTextLen + 1). verifyMode 2 or 3 hides the train question.
// buttonMode 0, 1 or 2 picks the texts of OK, Ignore, the caption and the
// question. Colours are RGB triples (low byte of each int): first layer's
// pen, panel background, second layer's pen. Each painter may be null, not
// both.
// Result: 1 on OK (then *wordSize, *wordOrientation, *outAccepted = 1,
// *outTrain, *outUnchanged are written, and wordText when the text was
// changed: cut to wordTextLen bytes on a character boundary, zero-filled
// behind and terminated at wordTextLen); -1 on Ignore; 0 on Cancel, when the
// dialog cannot be shown or both painters are null. Only 1 writes anything.
// promptText stays the library's text source after the call.
WORDCHECK_API int RastStartDialog(void *parentWnd, int verifyMode, int buttonMode, char *wordText, int wordTextLen,
                                  double *wordSize, double *wordOrientation, int confidence, int layer1Red,
                                  int layer1Green, int layer1Blue, int backRed, int backGreen, int backBlue,
                                  int layer2Red, int layer2Green, int layer2Blue, ocrDrawFunc drawLayer1,
                                  ocrDrawFunc drawLayer2, int *outAccepted, int *outTrain, int *outUnchanged,
                                  promptTextFunc promptText);

// Returns 1.
WORDCHECK_API int dummyfunction(void);

} // extern "C"

static_assert(offsetof(WordVerifyRecord, text) == 8 && sizeof(WordVerifyRecord::text) == 84);
