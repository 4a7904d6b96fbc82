// The character question on the command line: the character's place on the
// raster (the panel centre) and its reading in the prompt, the label typed.
#include "plugin/commands/textverify.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/app/facade.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/format.h"
#include "plugin/shell/input.h"
#include "textrec/icrfont.h"

namespace {

constexpr int kTextCharacterPrompt = 1302;
constexpr int kTextGlyphPrompt = 1306;
constexpr const char *kSkip = "*";

int buttonSet = 0;

} // namespace

void SetCharacterButtonSet(int set) { buttonSet = set; }

namespace {

// Whole degrees 0-359.
bool orientationOf(const char *text, double *orientation) {
  char *end = nullptr;
  const long d = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || d < 0 || d >= 360) return false;
  *orientation = static_cast<double>(d);
  return true;
}

int ask(int mode, char *label, int labelLength, double *orientation, int confidence, int *train) {
  char shown[ICR_LABEL + 1] = {};
  std::memcpy(shown, label, std::min(labelLength, ICR_LABEL));
  const textPanelState *panel = textPanel();
  const std::string prompt = buttonSet == 1
                                 ? FormatText(PromptText(kTextGlyphPrompt), shown)
                                 : FormatText(PromptText(kTextCharacterPrompt), panel->centreX,
                                              panel->centreY, shown, confidence);
  char answer[64] = {};
  PromptLine("");
  const int r = acedGetString(0, prompt.c_str(), answer, sizeof answer);
  if (r != host::RTNORM && r != host::RTNONE) return 0;
  // "label,degrees": a comma followed by whole degrees sets the orientation.
  if (char *comma = std::strrchr(answer, ','); comma && comma != answer && orientation != nullptr &&
                                                 orientationOf(comma + 1, orientation))
    *comma = '\0';
  if (r == host::RTNORM && std::strcmp(answer, kSkip) == 0) return -1;
  if (r == host::RTNORM && answer[0] != '\0') {
    // The label is cut to what the font keeps.
    std::memset(label, 0, static_cast<std::size_t>(labelLength));
    std::memcpy(label, answer, std::min({std::strlen(answer), static_cast<std::size_t>(labelLength), std::size_t{ICR_LABEL}}));
  }
  if (train != nullptr) *train = mode == 1 && label[0] != '\0' && label[0] != '?' ? 1 : 0;
  return 1;
}

} // namespace

int verifyCharacterCallback(int mode, char *label, int labelLength, double *, double *orientation, int confidence,
                            ocrDrawFunc, ocrDrawFunc, int *train) {
  if (label == nullptr || labelLength <= 0) return 0;
  // Nothing may leave through the recogniser: a failed question cancels.
  try {
    return ask(mode, label, labelLength, orientation, confidence, train);
  } catch (...) {
    return 0;
  }
}
