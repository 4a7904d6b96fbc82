// The scripted form: answers turned into the model's edits and clicks, the
// refused OK's message shown in a host message box.
#include "dialogs/wordcheck/wordcheckform.h"

#include <optional>

#include "host/app/facade.h"
#include "host/app/facadeui.h"
#include "host/app/session.h"
#include "host/ui/answerline.h"
#include "host/ui/boxes.h"

namespace wordcheck {

namespace {

// Returns 0 for an unknown word, which carryOut treats as an answer that cannot be carried out.
int controlNamed(const std::string &word) {
  static const struct {
    const char *word;
    int control;
  } kNames[] = {{"text", kTextBox},         {"size", kSizeBox},     {"orientation", kOrientationBox},
                {"confidence", kConfidenceBox}, {"yes", kYesRadio}, {"no", kNoRadio},
                {"ok", kOkButton},          {"ignore", kIgnoreButton}, {"cancel", kCancelButton}};
  for (const auto &n : kNames)
    if (word == n.word) return n.control;
  return 0;
}

bool isField(int control) {
  return control == kTextBox || control == kSizeBox || control == kOrientationBox || control == kConfidenceBox;
}

// One answer carried out; false when the dialog could not.
bool carryOut(WordcheckModel &model, const std::vector<std::string> &words, WordcheckModel::Closed &closed) {
  const int control = words.size() > 1 ? controlNamed(words[1]) : 0;
  // A field without a value is emptied, and a fourth word makes the answer fail. Confidence counts
  // as a field, so the attempt reaches the model, which refuses it.
  if (isField(control)) return words.size() <= 3 && model.type(control, words.size() > 2 ? words[2] : "");
  // press() also returns Closed::No for a hidden radio, which would look like success, so the
  // control is tested first.
  if (control == 0 || words.size() > 2 || !model.enabled(control)) return false;
  closed = model.press(control);
  return true;
}

} // namespace

// Without a session, when answers run out, or when the next one is not for this dialog, the form
// cancels instead of waiting. The record is optional.
WordcheckModel::Closed runForm(WordcheckModel &model, FormRecord *record) {
  host::Session *session = host::facadeSession();
  if (session == nullptr) return WordcheckModel::Closed::Cancel;
  for (;;) {
    const std::optional<std::string> answer = session->answers().nextDialogAnswer();
    if (!answer) return WordcheckModel::Closed::Cancel;
    const auto words = host::splitAnswerWords(*answer);
    if (!words || words->empty() || (*words)[0] != "wordcheck") return WordcheckModel::Closed::Cancel;
    WordcheckModel::Closed closed = WordcheckModel::Closed::No;
    // An answer that fails is noted and skipped, and the dialog stays open for the next one.
    if (!carryOut(model, *words, closed)) {
      if (record) record->refused.push_back(*answer);
      continue;
    }
    if (closed != WordcheckModel::Closed::No) return closed;
    // Edits and radio clicks clear an earlier refusal, so the box appears once for each refused
    // OK.
    if (const std::optional<Refusal> &refusal = model.refusal()) {
      if (record) record->messages.push_back(*refusal);
      acedMessageBox(refusal->text.c_str(), refusal->caption.c_str(), host::MB_OK);
    }
  }
}

} // namespace wordcheck
