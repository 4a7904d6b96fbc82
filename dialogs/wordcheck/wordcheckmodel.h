// The word-verification dialog as a model: its controls with their texts
// (the caller's or the built-in ones), what is shown and can be used, the
// values typed, and what OK, Ignore and Cancel do to the working record. No
// host calls: the scripted form and a window both work it through type()
// and press().
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dialogs/wordcheck/wordcheck.h"

namespace wordcheck {

// The dialog's controls by id (the caption's text id is the dialog's own).
enum Control : int {
  kOkButton = 1,
  kCancelButton = 2,
  kCaption = 102,
  kTextBox = 1000,
  kSizeBox = 1001,
  kOrientationBox = 1002,
  kTrainFrame = 1006,
  kYesRadio = 1007,
  kNoRadio = 1008,
  kIgnoreButton = 1009,
  kConfidenceBox = 1011,
  kTextLabel = 1013,
  kSizeLabel = 1014,
  kOrientationLabel = 1015,
  kConfidenceLabel = 1016,
  kTrainQuestion = 1022,
  kPanelFrame = -1,
};

// Text ids that only the caller's texts use.
enum TextId : int {
  kOkAlternative = 1067,
  kIgnoreAlternative = 1068,
  kMessageCaption = 1069,
  kNegativeSizeMessage = 1070,
  kNoTextMessage = 1071,
  kTrainAlternative = 1072,
  kCaptionAlternative = 1073,
};

// What is read back from the boxes on OK, in characters.
inline constexpr int kTextReadMax = 78;
inline constexpr int kNumberReadMax = 19;

struct ControlState {
  int id = 0;
  std::string text; // the label, or an edit box's value
  bool visible = true;
  bool checked = false; // radios
};

// A message an OK was refused with.
struct Refusal {
  std::string text, caption;
};

class WordcheckModel {
public:
  enum class Closed { No, Ok, Ignore, Cancel };

  // Takes a copy of the record, the texts (asked of lookup in the dialog's
  // order; null keeps the built-in text) and the opening values.
  void open(const WordVerifyRecord &record, promptTextFunc lookup);

  const std::string &caption() const { return caption_; }
  const std::vector<ControlState> &controls() const { return controls_; }
  const ControlState *control(int id) const;
  // Whether the text box shows the large display font (it loses it on OK and
  // Cancel).
  bool displayFont() const { return displayFont_; }

  // What the user can act on: visible edit boxes, radios and buttons; the
  // confidence box is read-only.
  bool enabled(int id) const;
  // Typing into an edit box replaces its value; false when it cannot take it.
  bool type(int id, const std::string &value);
  // A radio or button clicked. OK may be refused (refusal() says why, the
  // dialog stays open); a disabled or unknown control leaves it open.
  Closed press(int id);
  // Why the last action, an OK, was refused; empty after any other action.
  const std::optional<Refusal> &refusal() const { return refusal_; }

  // The working record as OK left it.
  const WordVerifyRecord &record() const { return record_; }

private:
  ControlState *find(int id);
  void relabel(int id, int target);
  Closed accept();

  WordVerifyRecord record_{};
  promptTextFunc lookup_ = nullptr;
  std::string caption_;
  std::vector<ControlState> controls_;
  std::optional<Refusal> refusal_;
  bool displayFont_ = true;
};

// The first max characters of text that fit in bytes, cut on a character
// boundary (text is UTF-8; a broken sequence counts byte by byte).
std::string leadingCharacters(const std::string &text, std::size_t maxCharacters, std::size_t maxBytes);

// The leading number of text as the C library reads one; 0 when there is none
// or it is not finite.
double leadingNumber(const std::string &text);

// value as "%f" writes it, whatever the process's locale.
std::string fixedText(double value);

} // namespace wordcheck
