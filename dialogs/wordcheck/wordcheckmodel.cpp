// The word-verification dialog's model: texts, opening values, enable rules
// and the checks of OK.
#include "dialogs/wordcheck/wordcheckmodel.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

namespace wordcheck {

namespace {

// The controls in tab order with their built-in texts.
const struct {
  int id;
  const char *text;
} kControls[] = {
    {kTextBox, ""},
    {kSizeBox, ""},
    {kOrientationBox, ""},
    {kYesRadio, "  &Yes"},
    {kNoRadio, "  &No"},
    {kOkButton, "   &OK   "},
    {kIgnoreButton, "  &Ignore  "},
    {kCancelButton, "  &Cancel "},
    {kTrainFrame, ""},
    {kConfidenceBox, ""},
    {kTextLabel, "    Enter Text:"},
    {kConfidenceLabel, "    Confidence:"},
    {kSizeLabel, "   Size:"},
    {kOrientationLabel, "   Orientation:"},
    {kPanelFrame, ""},
    {kTrainQuestion, "   Train ICR?"},
};

constexpr const char *kBuiltInCaption = "Word Verification";
constexpr const char *kBuiltInNoText = " No text was entered.";
constexpr const char *kBuiltInNegativeSize = " Size cannot be negative.";
constexpr const char *kBuiltInMessageCaption = "Error Message";

// The ids asked when the dialog opens, each relabelling the control given.
const struct {
  // id is the text id passed to lookup and target the control whose text it replaces. The kCaption
  // target has no entry in kControls; relabel() sends it to caption_ instead.
  int id, target;
} kCommonTexts[] = {
    {kCaption, kCaption},           {kYesRadio, kYesRadio},
    {kNoRadio, kNoRadio},           {kTextLabel, kTextLabel},
    {kSizeLabel, kSizeLabel},       {kOrientationLabel, kOrientationLabel},
    {kConfidenceLabel, kConfidenceLabel}, {kTrainQuestion, kTrainQuestion},
    {kCancelButton, kCancelButton},
};

// Then by button mode.
const std::vector<std::pair<int, int>> &modeTexts(int buttonMode) {
  // The row index is the button mode. Row 1 takes the OK and Ignore labels from the alternative
  // ids; row 2 keeps the usual ids for them and replaces the caption and the train question.
  static const std::vector<std::pair<int, int>> kModes[] = {
      {{kIgnoreButton, kIgnoreButton}, {kOkButton, kOkButton}},
      {{kOkAlternative, kOkButton}, {kIgnoreAlternative, kIgnoreButton}},
      {{kIgnoreButton, kIgnoreButton},
       {kOkButton, kOkButton},
       {kCaptionAlternative, kCaption},
       {kTrainAlternative, kTrainQuestion}},
      {},
  };
  // A mode outside 0 to 2, such as -1 or 7, takes the empty last row, so OK and Ignore keep their
  // built-in labels.
  return kModes[buttonMode >= 0 && buttonMode <= 2 ? buttonMode : 3];
}

bool trainQuestionHidden(int verifyMode) { return verifyMode == 2 || verifyMode == 3; }

bool isEditBox(int id) { return id == kTextBox || id == kSizeBox || id == kOrientationBox || id == kConfidenceBox; }

} // namespace

// Walks whole UTF-8 sequences until either limit is reached. With "a€b" and maxBytes 3, "a" takes
// one byte and the three-byte "€" no longer fits, so the result is "a".
std::string leadingCharacters(const std::string &text, std::size_t maxCharacters, std::size_t maxBytes) {
  std::size_t end = 0, characters = 0;
  while (end < text.size() && characters < maxCharacters) {
    const unsigned char lead = static_cast<unsigned char>(text[end]);
    // The lead byte tells the sequence length: 0xE2 gives 3. A stray continuation byte, 0x80 to
    // 0xBF, counts as one character of its own.
    std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // A sequence cut short or broken counts as single bytes.
    for (std::size_t k = 1; k < length; ++k)
      if (end + k >= text.size() || (static_cast<unsigned char>(text[end + k]) & 0xC0) != 0x80) {
        length = 1;
        break;
      }
    // Stops here rather than trying later, shorter characters, so the result stays a prefix of
    // text.
    if (end + length > maxBytes) break;
    end += length;
    ++characters;
  }
  return text.substr(0, end);
}

// Trailing characters after the number are ignored: " -12.5mm" gives -12.5, "0x1F" gives 31 and
// "abc" gives 0.
double leadingNumber(const std::string &text) {
  const char *first = text.data(), *last = text.data() + text.size();
  while (first != last && std::isspace(static_cast<unsigned char>(*first))) ++first;
  // The sign is read here: from_chars takes no '+' and no "0x" behind a '-'.
  bool negative = false;
  if (first != last && (*first == '+' || *first == '-')) negative = *first++ == '-';
  // A second sign means no number. Without this test from_chars would accept the minus left in
  // "--5", and the negation below would turn it into 5.
  if (first == last || *first == '+' || *first == '-') return 0.0;
  double value = 0;
  std::from_chars_result read{};
  // from_chars expects hex digits without their prefix, so the prefix is skipped. A bare "0x" is
  // too short for this branch and reads as the plain 0 in front of the x.
  if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) {
    read = std::from_chars(first + 2, last, value, std::chars_format::hex);
    if (read.ec == std::errc::invalid_argument) return 0.0; // only the "0" is a number
  } else {
    read = std::from_chars(first, last, value);
  }
  // "1e400" fails as out of range, while "inf" and "nan" are read successfully and are caught by
  // the finite test.
  if (read.ec != std::errc() || !std::isfinite(value)) return 0.0;
  return negative ? -value : value;
}

std::string fixedText(double value) {
  // Enough for the widest double in fixed notation with six decimals.
  char text[400];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
  return std::string(text, ec == std::errc() ? end : text);
}

// The pointer refers into controls_, so it holds only until open() rebuilds that vector.
ControlState *WordcheckModel::find(int id) {
  for (ControlState &c : controls_)
    if (c.id == id) return &c;
  return nullptr;
}

const ControlState *WordcheckModel::control(int id) const {
  for (const ControlState &c : controls_)
    if (c.id == id) return &c;
  return nullptr;
}

// A null text keeps the present label. The result of find() is used unchecked, so a target must be
// kCaption or an id listed in kControls.
void WordcheckModel::relabel(int id, int target) {
  const char *text = lookup_ ? lookup_(id) : nullptr;
  if (text == nullptr) return;
  if (target == kCaption)
    caption_ = text;
  else
    find(target)->text = text;
}

void WordcheckModel::open(const WordVerifyRecord &record, promptTextFunc lookup) {
  record_ = record;
  lookup_ = lookup;
  caption_ = kBuiltInCaption;
  controls_.clear();
  for (const auto &c : kControls) controls_.push_back({c.id, c.text});
  if (trainQuestionHidden(record_.verifyMode))
    for (int id : {kTrainQuestion, kTrainFrame, kYesRadio, kNoRadio}) find(id)->visible = false;
  for (const auto &t : kCommonTexts) relabel(t.id, t.target);
  // Runs after the common texts because mode 2 overrides the caption and train question they set;
  // where its lookup gives null, the common text stays.
  for (const auto &[id, target] : modeTexts(record_.buttonMode)) relabel(id, target);

  // Ends the copied text inside its array, so the string assignment below cannot read past it
  // whatever the caller filled in.
  record_.text[kWordVerifyTextMax] = '\0';
  find(kTextBox)->text = record_.text;
  find(kSizeBox)->text = fixedText(record_.size);
  find(kOrientationBox)->text = fixedText(record_.orientation);
  find(kConfidenceBox)->text = std::to_string(record_.confidence);
  // Yes is checked even when the radios are hidden, which is why accept() also tests visibility.
  find(kYesRadio)->checked = true;
  displayFont_ = true;
  refusal_.reset();
}

bool WordcheckModel::enabled(int id) const {
  const ControlState *c = control(id);
  if (c == nullptr || !c->visible) return false;
  switch (id) {
  case kTextBox:
  case kSizeBox:
  case kOrientationBox:
  case kYesRadio:
  case kNoRadio:
  case kOkButton:
  case kIgnoreButton:
  case kCancelButton: return true;
  default: return false;
  }
}

// The value is stored uncut; the length limits apply only when accept() reads the boxes. An
// earlier refusal is cleared even when the typing is rejected.
bool WordcheckModel::type(int id, const std::string &value) {
  refusal_.reset();
  if (!isEditBox(id) || !enabled(id)) return false;
  find(id)->text = value;
  return true;
}

WordcheckModel::Closed WordcheckModel::press(int id) {
  refusal_.reset();
  // enabled() is true for three of the edit boxes too, so they are excluded separately: a press
  // does nothing to them.
  if (!enabled(id) || isEditBox(id)) return Closed::No;
  switch (id) {
  case kYesRadio:
  case kNoRadio:
    find(kYesRadio)->checked = id == kYesRadio;
    find(kNoRadio)->checked = id == kNoRadio;
    return Closed::No;
  case kOkButton: return accept();
  case kIgnoreButton: return Closed::Ignore;
  case kCancelButton: displayFont_ = false; return Closed::Cancel;
  default: return Closed::No;
  }
}

// Both checks come before the first write to record_, so a refused OK leaves the working record as
// it was.
WordcheckModel::Closed WordcheckModel::accept() {
  // The text box gives the large font back before the checks, so a refused
  // OK leaves it in the dialog's font.
  displayFont_ = false;
  const std::string text = leadingCharacters(find(kTextBox)->text, kTextReadMax, kWordVerifyTextMax);
  const auto refuse = [this](int id, const char *builtIn) {
    // The message is kept before the caption is asked: the caller may hand
    // back one buffer for every id.
    const char *message = lookup_ ? lookup_(id) : nullptr;
    Refusal given{message ? message : "", ""};
    const char *caption = message ? lookup_(kMessageCaption) : nullptr;
    if (caption) given.caption = caption;
    // Message and caption are taken as a pair: if lookup lacks either one, both built-in texts are
    // used.
    refusal_ = message && caption ? std::move(given) : Refusal{builtIn, kBuiltInMessageCaption};
    return Closed::No;
  };
  if (text.empty()) return refuse(kNoTextMessage, kBuiltInNoText);
  const double orientation = leadingNumber(leadingCharacters(find(kOrientationBox)->text, kNumberReadMax, 63));
  const double size = leadingNumber(leadingCharacters(find(kSizeBox)->text, kNumberReadMax, 63));
  // A box without a readable number gives 0 and passes, as does "-0"; "-1" is refused. Orientation
  // has no range check.
  if (size < 0) return refuse(kNegativeSizeMessage, kBuiltInNegativeSize);

  // Clearing the whole array removes the tail of a longer earlier word and leaves a terminator,
  // since the copied text has at most kWordVerifyTextMax bytes.
  std::memset(record_.text, 0, sizeof record_.text);
  std::memcpy(record_.text, text.data(), text.size());
  record_.size = size;
  record_.orientation = orientation;
  // A hidden question is no answer: only a Yes the user could see trains.
  const ControlState *yes = control(kYesRadio);
  record_.train = yes->visible && yes->checked ? 1 : 0;
  return Closed::Ok;
}

} // namespace wordcheck
