// The verification bridge: recognition's character and word questions put
// into the word-verification dialog with the panel's painters and colours,
// the answers copied back into the recogniser's buffers, and the dialog's
// texts taken from the dialog catalogue.
#include "plugin/commands/textverify.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "dialogs/wordcheck/wordcheck.h"
#include "plugin/commands/errorreport.h"
#include "plugin/shell/coords.h"

namespace {

constexpr int kNoMemoryStatus = 27;
// Room of the dialog's text, as the recogniser's buffers are short.
constexpr std::size_t kTextRoom = 1024;

int buttonSet = 0;

// The panel's colours: the image, the background, the highlight.
constexpr int kFirstPen[3] = {255, 0, 0};
constexpr int kBackground[3] = {0, 0, 0};
constexpr int kSecondPen[3] = {0, 255, 0};

// The dialog's copy of a text: a buffer of kTextRoom bytes, longer when the
// text needs it; null when memory ran out.
std::string *dialogText(std::string &room, const char *text, std::size_t length) {
  try {
    const std::size_t n = std::min(std::strlen(text), length);
    room.assign(std::max(kTextRoom, length + 1), '\0');
    std::memcpy(room.data(), text, n);
    return &room;
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

// Copies the dialog's text into a caller's buffer of length bytes and a
// terminator, zero-filled behind the text.
void copyBack(char *out, const char *text, int length) {
  const std::size_t n = std::min(std::strlen(text), static_cast<std::size_t>(length));
  std::memmove(out, text, n);
  std::memset(out + n, 0, static_cast<std::size_t>(length) - n + 1);
}

int showDialog(int verifyMode, int buttons, std::string &text, int length, double *size, double *orientation,
               int confidence, ocrDrawFunc first, ocrDrawFunc second, int *train, int *unchanged) {
  int accepted = 0;
  return doRastStartDialog(nullptr, verifyMode, buttons, text.data(), length, size, orientation, confidence,
                           kFirstPen[0], kFirstPen[1], kFirstPen[2], kBackground[0], kBackground[1],
                           kBackground[2], kSecondPen[0], kSecondPen[1], kSecondPen[2], first, second, &accepted,
                           train, unchanged, textIdToPrompt);
}

} // namespace

void SetCharacterButtonSet(int set) { buttonSet = set; }

int doRastStartDialog(void *parentWnd, int verifyMode, int buttonMode, char *wordText, int wordTextLen,
                      double *wordSize, double *wordOrientation, int confidence, int layer1Red, int layer1Green,
                      int layer1Blue, int backRed, int backGreen, int backBlue, int layer2Red, int layer2Green,
                      int layer2Blue, ocrDrawFunc drawLayer1, ocrDrawFunc drawLayer2, int *outAccepted, int *outTrain,
                      int *outUnchanged, const char *(*promptText)(int)) {
  return RastStartDialog(parentWnd, verifyMode, buttonMode, wordText, wordTextLen, wordSize, wordOrientation,
                         confidence, layer1Red, layer1Green, layer1Blue, backRed, backGreen, backBlue, layer2Red,
                         layer2Green, layer2Blue, drawLayer1, drawLayer2, outAccepted, outTrain, outUnchanged,
                         promptText);
}

int verifyCharacterCallback(int mode, char *label, int labelLength, double *size, double *orientation,
                            int confidence, ocrDrawFunc image, ocrDrawFunc frame, int *train) {
  if (label == nullptr || labelLength <= 0 || labelLength > kWordVerifyTextMax) return 0;
  std::string room;
  std::string *text = dialogText(room, label, static_cast<std::size_t>(labelLength));
  if (text == nullptr) {
    ReportError(kNoMemoryStatus);
    return 0;
  }
  const double shownSize = PixelLengthToUcs(*size);
  double ucsSize = shownSize;
  int unchanged = 0;
  const int result =
      showDialog(mode, buttonSet, *text, labelLength, &ucsSize, orientation, confidence, image, frame, train, &unchanged);
  if (result == 1 && unchanged != 1) copyBack(label, text->c_str(), labelLength);
  // A size left as shown stays the recogniser's whole pixels.
  if (ucsSize != shownSize) *size = UcsLengthToPixel(ucsSize);
  return result;
}

int verifyWordCallback(const char *, const char *, const char *shown, char *chosen, int length, double *orientation,
                       int confidence, ocrDrawFunc image, ocrDrawFunc frame, int *train) {
  if (shown == nullptr || chosen == nullptr || length <= 0 || length > kWordVerifyTextMax) return 0;
  std::string room;
  std::string *text = dialogText(room, shown, static_cast<std::size_t>(length));
  if (text == nullptr) {
    ReportError(kNoMemoryStatus);
    return 0;
  }
  double characters = 0;
  for (const char *c = text->c_str(); *c != '\0'; ++c)
    if ((static_cast<unsigned char>(*c) & 0xC0) != 0x80) ++characters;
  const int verifyMode = *train == 0 ? 2 : 0;
  *train = 0;
  int unchanged = 0;
  const int result =
      showDialog(verifyMode, 2, *text, length, &characters, orientation, confidence, image, frame, train, &unchanged);
  if (result < 0) {
    copyBack(chosen, shown, length);
    *train = 0;
  } else {
    copyBack(chosen, text->c_str(), length);
  }
  return result;
}
