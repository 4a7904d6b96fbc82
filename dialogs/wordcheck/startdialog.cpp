// A call of the dialog from the caller's buffers and back. Everything the
// dialog needs is copied in first and nothing is written back before the
// dialog has closed with OK, so a cancel or a failure leaves the caller's
// buffers as they were.
#include "dialogs/wordcheck/startdialog.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace wordcheck {

namespace {

bool complete(const StartArguments &a) {
  return a.wordText && a.wordTextLen >= 0 && a.wordSize && a.wordOrientation && a.outAccepted && a.outTrain &&
         a.outUnchanged;
}

} // namespace

int startDialog(const StartArguments &a, FormRecord *record) {
  if (!complete(a)) return 0;
  // Longer than the record holds: only what it holds is shown and compared.
  const int length = std::min(a.wordTextLen, kWordVerifyTextMax);
  WordVerifyRecord working{};
  working.verifyMode = a.verifyMode;
  working.buttonMode = a.buttonMode;
  std::strncpy(working.text, a.wordText, static_cast<std::size_t>(length));
  working.text[length] = '\0';
  working.size = *a.wordSize;
  working.orientation = *a.wordOrientation;
  working.confidence = a.confidence;
  working.accepted = 1;
  working.train = 1;
  if (!a.drawLayer1 && !a.drawLayer2) return 0;

  try {
    WordcheckModel model;
    model.open(working, a.promptText);
    FormRecord local;
    FormRecord &shown = record ? *record : local;
    shown.caption = model.caption();
    shown.opened = model.controls();
    shown.panel.paint(a.colors, a.drawLayer1, a.drawLayer2);
    const WordcheckModel::Closed closed = runForm(model, &shown);
    shown.closed = model.controls();
    shown.displayFontAtClose = model.displayFont();
    if (closed == WordcheckModel::Closed::Ignore) return -1;
    if (closed != WordcheckModel::Closed::Ok) return 0;

    const WordVerifyRecord &result = model.record();
    char accepted[kWordVerifyTextMax + 1] = {};
    std::memcpy(accepted, result.text, static_cast<std::size_t>(length));
    const bool unchanged = std::strncmp(accepted, a.wordText, static_cast<std::size_t>(length)) == 0;
    // The caller's buffer gets whole characters only.
    const std::string back =
        unchanged ? std::string() : leadingCharacters(result.text, std::numeric_limits<std::size_t>::max(),
                                                      static_cast<std::size_t>(length));
    *a.wordSize = result.size;
    *a.wordOrientation = result.orientation;
    *a.outTrain = result.train;
    *a.outAccepted = result.accepted;
    *a.outUnchanged = unchanged ? 1 : 0;
    if (!unchanged) {
      std::memset(a.wordText, 0, static_cast<std::size_t>(length));
      std::memcpy(a.wordText, back.data(), back.size());
      a.wordText[length] = '\0';
    }
    return 1;
  } catch (...) {
    return 0;
  }
}

} // namespace wordcheck
