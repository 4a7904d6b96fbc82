// The settings sheet asked on the command line: the record's lists are taken
// over into vectors, edited by keywords (fonts, the training font, the
// orientations, the conversion method, keeping the raster, the threshold and
// the character sizes, saving the training font), and handed back in new
// arrays. Enter or the end of the input closes the sheet.
#include "plugin/commands/textconfigsheet.h"

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "host/app/facade.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/input.h"

namespace {

constexpr int kTextSheetPrompt = 1290;
constexpr int kTextSheetKeywords = 1291;
constexpr int kTextFontPath = 1292;
constexpr int kTextTrainingPath = 1293;
constexpr int kTextRemovePath = 1294;
constexpr int kTextOrientations = 1295;
constexpr int kTextMethodPrompt = 1296;
constexpr int kTextMethodKeywords = 1297;
constexpr int kTextKeepPrompt = 1298;
constexpr int kTextThreshold = 1299;
constexpr int kTextMinSize = 1300;
constexpr int kTextMaxSize = 1301;
constexpr int kTextYesNo = 1305;

enum Choice { Font, Train, Remove, Orientations, Method, Keep, Threshold, Sizes, Save };

constexpr std::size_t kAnswerBytes = 1024;

std::vector<std::string> words(const char *text) {
  std::istringstream in(text != nullptr ? text : "");
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The index of the keyword answered among the list's words; -1 for Enter,
// -2 when the input failed or ended.
int askChoice(const char *prompt, const char *keywords) {
  char answer[kAnswerBytes] = {};
  PromptLine("");
  acedInitGet(0, keywords);
  const int r = acedGetKword(prompt, answer, sizeof answer);
  if (r == host::RTNONE || (r == host::RTNORM && answer[0] == '\0')) return -1;
  if (r != host::RTNORM) return -2;
  const std::vector<std::string> list = words(keywords);
  for (std::size_t i = 0; i < list.size(); ++i)
    if (strcasecmp(list[i].c_str(), answer) == 0) return static_cast<int>(i);
  return -2;
}

// A line of text (blanks allowed); false when the input failed or ended.
bool askLine(const char *prompt, std::string *line) {
  char answer[kAnswerBytes] = {};
  PromptLine("");
  const int r = acedGetString(1, prompt, answer, sizeof answer);
  if (r != host::RTNORM && r != host::RTNONE) return false;
  *line = r == host::RTNORM ? answer : "";
  return true;
}

struct Sheet {
  TextConfigParams *p;
  std::vector<std::string> fonts, dictionaries, ambiguous;
  std::vector<double> sizes;
  std::string similarity;
};

void takeStrings(char **array, int32_t count, std::vector<std::string> *into, textConfigFreeFunc release) {
  for (int32_t i = 0; array != nullptr && i < count; ++i)
    if (array[i] != nullptr) {
      into->emplace_back(array[i]);
      release(array[i]);
    }
  if (array != nullptr) release(array);
}

// The record's arrays become the sheet's; the record is left without any.
void takeOver(Sheet &s, textConfigFreeFunc release) {
  TextConfigParams *p = s.p;
  takeStrings(p->icrFiles, p->icrCount, &s.fonts, release);
  takeStrings(p->dictFiles, p->dictCount, &s.dictionaries, release);
  takeStrings(p->ambiguous, p->ambiguousCount, &s.ambiguous, release);
  for (int32_t i = 0; p->textSizes != nullptr && i < p->textSizeCount; ++i) s.sizes.push_back(p->textSizes[i]);
  if (p->textSizes != nullptr) release(p->textSizes);
  if (p->simFile != nullptr) {
    s.similarity = p->simFile;
    release(p->simFile);
  }
  p->icrFiles = p->dictFiles = p->ambiguous = nullptr;
  p->textSizes = nullptr;
  p->simFile = nullptr;
  p->icrCount = p->dictCount = p->ambiguousCount = p->textSizeCount = 0;
}

char *copyOf(const std::string &text, textConfigAllocFunc alloc) {
  auto *copy = static_cast<char *>(alloc(text.size() + 1, 1));
  if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

// New arrays for the record; a string that cannot be copied is left out, an
// array that cannot be made hands back none.
char **giveStrings(const std::vector<std::string> &list, int32_t *count, textConfigAllocFunc alloc) {
  *count = 0;
  if (list.empty()) return nullptr;
  auto **array = static_cast<char **>(alloc(list.size(), sizeof(char *)));
  if (array == nullptr) return nullptr;
  for (const std::string &s : list)
    if (char *copy = copyOf(s, alloc)) array[(*count)++] = copy;
  return array;
}

void handBack(Sheet &s, textConfigAllocFunc alloc) {
  TextConfigParams *p = s.p;
  p->icrFiles = giveStrings(s.fonts, &p->icrCount, alloc);
  if (p->icrTrainIndex >= p->icrCount) p->icrTrainIndex = -1;
  p->dictFiles = giveStrings(s.dictionaries, &p->dictCount, alloc);
  p->ambiguous = giveStrings(s.ambiguous, &p->ambiguousCount, alloc);
  if (!s.sizes.empty() && (p->textSizes = static_cast<double *>(alloc(s.sizes.size(), sizeof(double))))) {
    for (double size : s.sizes) p->textSizes[p->textSizeCount++] = size;
  }
  p->simFile = copyOf(s.similarity, alloc);
}

int fontIndex(const Sheet &s, const std::string &path) {
  for (std::size_t i = 0; i < s.fonts.size(); ++i)
    if (s.fonts[i] == path) return static_cast<int>(i);
  return -1;
}

bool askFont(Sheet &s) {
  std::string path;
  if (!askLine(PromptText(kTextFontPath), &path)) return false;
  if (!path.empty() && fontIndex(s, path) < 0) s.fonts.push_back(path);
  return true;
}

// The training font: a listed or a new one; Enter leaves none.
bool askTraining(Sheet &s) {
  std::string path;
  if (!askLine(PromptText(kTextTrainingPath), &path)) return false;
  if (path.empty()) {
    s.p->icrTrainIndex = -1;
    return true;
  }
  int index = fontIndex(s, path);
  if (index < 0) {
    s.fonts.push_back(path);
    index = static_cast<int>(s.fonts.size()) - 1;
  }
  s.p->icrTrainIndex = index;
  return true;
}

bool askRemove(Sheet &s) {
  std::string path;
  if (!askLine(PromptText(kTextRemovePath), &path)) return false;
  const int index = fontIndex(s, path);
  if (index < 0) return true;
  s.fonts.erase(s.fonts.begin() + index);
  int32_t &train = s.p->icrTrainIndex;
  if (train == index) train = -1;
  else if (train > index) --train;
  return true;
}

// Whole degrees 0-359 separated by commas or blanks; anything else in the
// list is passed over.
bool askOrientations(Sheet &s) {
  std::string line;
  if (!askLine(PromptText(kTextOrientations), &line)) return false;
  for (char &c : line)
    if (c == ',') c = ' ';
  std::memset(s.p->orientations, 0, sizeof s.p->orientations);
  for (const std::string &w : words(line.c_str())) {
    char *end = nullptr;
    const long d = std::strtol(w.c_str(), &end, 10);
    if (end != w.c_str() && *end == '\0' && d >= 0 && d < 360) s.p->orientations[d] = 1;
  }
  return true;
}

bool askMethod(Sheet &s) {
  const int k = askChoice(PromptText(kTextMethodPrompt), PromptText(kTextMethodKeywords));
  if (k == -2) return false;
  if (k >= 0) s.p->convertMethod = k;
  return true;
}

bool askKeep(Sheet &s) {
  const int k = askChoice(PromptText(kTextKeepPrompt), PromptText(kTextYesNo));
  if (k == -2) return false;
  if (k >= 0) s.p->saveRaster = k == 0 ? 1 : 0;
  return true;
}

bool askThreshold(Sheet &s) {
  int value = s.p->autoConvertThreshold;
  if (!AskInteger(host::RSG_NONEG, PromptText(kTextThreshold), &value)) return false;
  if (value <= 100) s.p->autoConvertThreshold = value;
  return true;
}

// The two sizes in the sheet's unit; the smaller becomes the minimum.
bool askSizes(Sheet &s) {
  double low = s.p->minCharSize, high = s.p->maxCharSize;
  if (!AskReal(host::RSG_NOZERO | host::RSG_NONEG, PromptText(kTextMinSize), &low) ||
      !AskReal(host::RSG_NOZERO | host::RSG_NONEG, PromptText(kTextMaxSize), &high))
    return false;
  s.p->minCharSize = low < high ? low : high;
  s.p->maxCharSize = low < high ? high : low;
  return true;
}

void runSheet(Sheet &s) {
  for (;;) {
    const int k = askChoice(PromptText(kTextSheetPrompt), PromptText(kTextSheetKeywords));
    if (k < 0) return;
    bool answered = true;
    switch (k) {
    case Font: answered = askFont(s); break;
    case Train: answered = askTraining(s); break;
    case Remove: answered = askRemove(s); break;
    case Orientations: answered = askOrientations(s); break;
    case Method: answered = askMethod(s); break;
    case Keep: answered = askKeep(s); break;
    case Threshold: answered = askThreshold(s); break;
    case Sizes: answered = askSizes(s); break;
    case Save: s.p->icrSave = 1; break;
    default: break;
    }
    if (!answered) return;
  }
}

} // namespace

int do_textconfigC(TextConfigParams *params, promptTextFunc, textConfigAllocFunc alloc,
                   textConfigFreeFunc release) {
  Sheet sheet{params, {}, {}, {}, {}, {}};
  takeOver(sheet, release);
  try {
    runSheet(sheet);
  } catch (...) {
    handBack(sheet, alloc);
    throw;
  }
  handBack(sheet, alloc);
  return 1;
}
