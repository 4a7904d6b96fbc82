// Command-line questions. Each asks the host once per call; where a question
// is asked again (a length above its maximum) every round takes a new
// answer, and the end of a script answers cancel, so nothing spins.
#include "plugin/shell/input.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/app/facade.h"
#include "host/app/facadegraphics.h"
#include "host/app/facadescreen.h"
#include "host/core/result.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dialogs.h"
#include "plugin/shell/format.h"
#include "plugin/shell/keywords.h"

using host::RTCAN;
using host::RTKWORD;
using host::RTNONE;
using host::RTNORM;

// Asks the user for points, numbers, keywords and strings on the host's command line and turns
// each answer into a small result code. A typical question starts a fresh line, calls acedInitGet
// with its bits and keywords, then makes one acedGet call; that order matters because acedInitGet
// governs just the next acedGet call. Values go to the caller's output, while inputStatus records
// outcomes such as cancel, Enter or a keyword value until something sets it again. Keyword answers
// and formatted prompts share InputBuffer, so each use overwrites the last.
char InputBuffer[kInputBufferSize];

namespace {

// Holds 2 until the first SetInputStatus. A successful AskPoint or AskReal does not touch it, so
// after their result 1 it still describes some earlier question.
int inputStatus = 2;

// Catalogue texts of this file.
constexpr int kTextTooLarge = 9;
constexpr int kTextNameFormat = 32;
constexpr int kTextFirstCorner = 82;
constexpr int kTextSecondCorner = 84;
constexpr int kTextMeasureFirst = 95;
constexpr int kTextMeasureSecond = 96;
constexpr int kTextUndoKeyword = 535;

void newLine() { acedPrompt("\n"); }

// The bell goes to the terminal, as the message boxes' fallback rings it.
void bell() {
  std::fputc(7, stdout);
  std::fflush(stdout);
}

void storeXY(const ads_point p, double out[2]) {
  out[0] = p[0];
  out[1] = p[1];
}

// Reads the keyword (or text) of the last RTKWORD answer into InputBuffer
// and answers its value in table, the table's no-match value for a word it
// does not hold; INPUT_ABORT when the answer cannot be read.
int readKeywordAnswer(const KeywordEntry *table) {
  // After RTKWORD the host keeps the chosen word for acedGetInput, so it must be fetched before
  // another prompt is made.
  if (acedGetInput(InputBuffer, kInputBufferSize) != RTNORM) {
    // Emptied so that a caller reading InputBuffer does not take an older word for this answer.
    InputBuffer[0] = '\0';
    return INPUT_ABORT;
  }
  // AskReal passes no table; a keyword then counts as a word not found.
  if (table == nullptr) return -1;
  return KeywordValueUpper(table, InputBuffer);
}

// The status of a first prompt that got no value: cancel, Enter, or the
// keyword's value in table; 0, the prompt's result.
int firstPromptFailed(int result, const KeywordEntry *table) {
  // A result that is none of these three, such as a host error, leaves the status as it was.
  if (result == RTCAN) SetInputStatus(INPUT_CANCEL);
  if (result == RTNONE) SetInputStatus(INPUT_NONE);
  if (result == RTKWORD) SetInputStatus(readKeywordAnswer(table));
  return 0;
}

// The prompt for a question showing the current point: format with x and y.
const char *pointPrompt(const char *format, const double point[2]) {
  // The returned prompt lives in InputBuffer, so it must reach the host before anything else
  // writes there.
  FormatTextInto(InputBuffer, kInputBufferSize, format != nullptr ? format : "", point[0], point[1]);
  return InputBuffer;
}

// The single-point question of the keep/showing-default forms.
int askPointFrom(const char *format, double point[2], double out[2]) {
  // Callers pass the same array as point and out. The old coordinates go into the prompt here and
  // out is written only on RTNORM, so Enter and Esc both leave the current point in place.
  const char *prompt = pointPrompt(format, point);
  newLine();
  acedInitGet(0, nullptr);
  ads_point p{};
  const int r = acedGetPoint(nullptr, prompt, p);
  if (r == RTNORM) storeXY(p, out);
  return r;
}

} // namespace

void SetInputStatus(int status) { inputStatus = status; }

int LastInputStatus(int *out) {
  if (out != nullptr) *out = inputStatus;
  return inputStatus;
}

void PromptLine(const char *text) {
  newLine();
  acedPrompt(text != nullptr ? text : "");
}

void PrintTextMessage(const char *name, const char *message) {
  // Only the name goes through the formatter; the message is printed as it stands, so a percent
  // sign in it does no harm.
  PrintText(PromptText(kTextNameFormat), name != nullptr ? name : "");
  bell();
  PromptLine(message);
}

int PrintErrorStatus(int status, const char *label) {
  // Status 0 means no error and prints nothing. Other codes are printed and handed back unchanged,
  // so a caller can report and return in one step.
  if (status == 0) return 0;
  const char *text = acadErrorStatusText(static_cast<host::Es>(status));
  if (label != nullptr)
    acutPrintf(" %s: %s \n", label, text);
  else
    acutPrintf(" Error: %s \n", text);
  return status;
}

int ShowGraphicsScreen() { return acedGraphScr() == RTNORM ? 1 : 0; }

int ShowTextScreen() { return acedTextPage() == RTNORM ? 1 : 0; }

int AskPoint(const KeywordEntry *table, const char *keywords, const char *prompt, double point[2]) {
  newLine();
  // Without RSG_NONULL the host accepts Enter, which firstPromptFailed records as INPUT_NONE.
  acedInitGet(0, keywords);
  ads_point p{};
  const int r = acedGetPoint(nullptr, prompt, p);
  if (r != RTNORM) return firstPromptFailed(r, table);
  storeXY(p, point);
  return 1;
}

int AskPointWithKeywords(const KeywordEntry *table, const char *keywords, const char *prompt, double point[2]) {
  return AskPoint(table, keywords, prompt, point);
}

// Result 1 means either a point or the undo keyword. On undo the point is not written, so a caller
// that offers undo must look at undoTaken before using it.
int AskPointFromBase(int bits, const char *prompt, PointGetter getter, int offerUndo, int *undoTaken,
                     const double base[2], double point[2]) {
  if (undoTaken != nullptr) *undoTaken = 0;
  if (getter == nullptr) return 0;
  newLine();
  // The undo word is the one keyword offered here, which is why RTKWORD is taken as undo without a
  // table lookup.
  acedInitGet(bits, offerUndo ? PromptText(kTextUndoKeyword) : nullptr);
  const ads_point b = {base[0], base[1], 0.0};
  ads_point p{};
  switch (getter(b, prompt, p)) {
  case RTNORM:
    storeXY(p, point);
    return 1;
  case RTKWORD:
    if (acedGetInput(InputBuffer, kInputBufferSize) == RTNORM) {
      if (undoTaken != nullptr) *undoTaken = 1;
      return 1;
    }
    InputBuffer[0] = '\0';
    SetInputStatus(INPUT_ABORT);
    break;
  case RTCAN: SetInputStatus(INPUT_ABORT); break;
  case RTNONE: SetInputStatus(INPUT_NONE); break;
  default: break;
  }
  return 0;
}

int AskKeyword(const KeywordEntry *table, const char *keywords, const char *prompt, int *value) {
  newLine();
  acedInitGet(0, keywords);
  switch (acedGetKword(prompt, InputBuffer, kInputBufferSize)) {
  case RTNORM: {
    // A word missing from the table still gives result 1, with -1 both in value and as the status,
    // so callers must check the value too.
    const int v = table != nullptr ? KeywordValueUpper(table, InputBuffer) : -1;
    *value = v;
    SetInputStatus(v);
    return 1;
  }
  case RTCAN: SetInputStatus(INPUT_CANCEL); break;
  case RTNONE: SetInputStatus(INPUT_NONE); break;
  default: InputBuffer[0] = '\0'; break;
  }
  return 0;
}

int AskRealWithKeywords(int bits, const KeywordEntry *table, const char *keywords, const char *prompt,
                        double *value) {
  newLine();
  acedInitGet(bits, keywords);
  // The value is read before the prompt, so the caller must have set it; it is replaced only when
  // a number is entered.
  double v = *value;
  const int r = acedGetReal(prompt, &v);
  if (r != RTNORM) return firstPromptFailed(r, table);
  *value = v;
  return 1;
}

int AskReal(int bits, const char *prompt, double *value) {
  return AskRealWithKeywords(bits, nullptr, nullptr, prompt, value);
}

int AskRealOrMeasure(const KeywordEntry *table, const char *keywords, const char *prompt, int larger, double max,
                     double *value) {
  // Each round takes a new answer; the end of a script cancels the round.
  for (;;) {
    newLine();
    acedInitGet(host::RSG_NOZERO | host::RSG_NONEG, keywords);
    double v = *value;
    const int r = acedGetReal(prompt, &v);
    if (r == RTCAN) {
      SetInputStatus(INPUT_CANCEL);
      return 0;
    }
    if (r == RTNONE) {
      SetInputStatus(INPUT_NONE);
      return 0;
    }
    if (r == RTNORM) {
      SetInputStatus(INPUT_TYPED);
    } else if (r == RTKWORD) {
      // Keyword value 0 chooses measuring by two points. Any other value, including -1 and
      // INPUT_ABORT, ends the question with result 0 and becomes the status.
      const int k = readKeywordAnswer(table);
      if (k != 0) {
        SetInputStatus(k);
        return 0;
      }
      const int bits = host::RSG_NONULL | host::RSG_NOZERO | host::RSG_NONEG;
      ads_point p1{}, p2{};
      newLine();
      acedInitGet(bits, nullptr);
      if (acedGetPoint(nullptr, PromptText(kTextMeasureFirst), p1) != RTNORM) return 0;
      newLine();
      acedInitGet(bits, nullptr);
      if (acedGetCorner(p1, PromptText(kTextMeasureSecond), p2) != RTNORM) return 0;
      const double w = std::fabs(p2[0] - p1[0]);
      const double h = std::fabs(p2[1] - p1[1]);
      // For corners (2,3) and (10,7) the box is 8 wide and 4 high: larger gives 8, otherwise 4.
      v = larger ? std::max(w, h) : std::min(w, h);
      SetInputStatus(INPUT_MEASURED);
    } else {
      return 0;
    }
    // A length equal to max is accepted. With max 5, an answer of 5 returns, while 5.1 shows the
    // message and asks again with the caller's value still unchanged.
    if (!(v > max)) {
      *value = v;
      return 1;
    }
    ShowMessage(PromptText(kTextTooLarge));
  }
}

int AskInteger(int bits, const char *prompt, int *value) {
  newLine();
  acedInitGet(bits, nullptr);
  int v = 0;
  const int r = acedGetInt(prompt, &v);
  // Enter also answers 1 but leaves the value alone, so what the caller put there serves as the
  // default.
  if (r == RTNORM) *value = v;
  return r == RTNORM || r == RTNONE ? 1 : 0;
}

int AskStringInto(int bits, const char *prompt, char *buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return 0;
  newLine();
  acedInitGet(bits, nullptr);
  // The host refuses an answer that does not fit the caller's buffer.
  const int r = acedGetString(0, prompt, buffer, size);
  return r == RTNORM || r == RTNONE ? 1 : 0;
}

int WaitForEnter(const char *prompt) {
  // The typed text is thrown away; the array only gives the host somewhere to put it.
  char scratch[133];
  const int r = acedGetString(0, prompt, scratch, sizeof scratch);
  return r == RTNORM || r == RTNONE ? 1 : 0;
}

int AskPlainPoint(const char *prompt, double *x, double *y, double *z) {
  newLine();
  acedInitGet(0, nullptr);
  ads_point p{};
  const int r = acedGetPoint(nullptr, prompt, p);
  // Unlike the other point questions this one passes z on as well. Enter answers 1 with all three
  // coordinates untouched.
  if (r == RTNORM) {
    *x = p[0];
    *y = p[1];
    *z = p[2];
  }
  return r == RTNORM || r == RTNONE ? 1 : 0;
}

int AskDistance(const char *prompt, const double *base, double *value) {
  newLine();
  acedInitGet(host::RSG_NOZERO | host::RSG_NONEG, nullptr);
  ads_point b{};
  // The base is x and y only; its z stays 0.
  if (base != nullptr) b[0] = base[0], b[1] = base[1];
  double d = 0.0;
  const int r = acedGetDist(base != nullptr ? b : nullptr, prompt, &d);
  if (r == RTNORM) *value = d;
  return r == RTNORM || r == RTNONE ? 1 : 0;
}

int AskDistanceWithKeywords(const char *prompt, const double *base, double *value, const char *keywords) {
  newLine();
  acedInitGet(host::RSG_NOZERO | host::RSG_NONEG, keywords);
  ads_point b{};
  if (base != nullptr) b[0] = base[0], b[1] = base[1];
  double d = 0.0;
  switch (acedGetDist(base != nullptr ? b : nullptr, prompt, &d)) {
  case RTNORM:
    *value = d;
    return 1;
  // RSG_NONEG keeps typed distances from being negative, which leaves -1 free to mark a keyword
  // answer in value.
  case RTKWORD:
    *value = -1.0;
    return RTKWORD;
  // Enter repeats the previous kind of answer: a value of -1 on entry gives RTKWORD again, while
  // 12.5 gives 1 and stays 12.5.
  case RTNONE: return *value == -1.0 ? RTKWORD : 1;
  default: return 0;
  }
}

int AskPointOrKeep(const char *format, double point[2]) {
  const int r = askPointFrom(format, point, point);
  return r == RTNORM || r == RTNONE ? 1 : 0;
}

int AskPointOrKeepXY(const char *format, double xy[2]) {
  const int r = askPointFrom(format, xy, xy);
  // Three outcomes are kept apart here: 1 for a new point, RTNONE for Enter, 0 for anything else.
  // AskPointOrKeep folds the first two into 1.
  if (r == RTNORM) return 1;
  return r == RTNONE ? RTNONE : 0;
}

int AskPointShowingDefault(const char *format, double point[2]) {
  // Enter answers 0 here although the point keeps its old coordinates, so 1 means a newly given
  // point.
  return askPointFrom(format, point, point) == RTNORM ? 1 : 0;
}

int AskFirstCorner(double point[2]) {
  newLine();
  // RSG_NONULL makes the host refuse Enter, since a first corner has no default.
  acedInitGet(host::RSG_NONULL, nullptr);
  ads_point p{};
  if (acedGetPoint(nullptr, PromptText(kTextFirstCorner), p) != RTNORM) return 0;
  storeXY(p, point);
  newLine();
  return 1;
}

int AskSecondCorner(const double base[2], double point[2]) {
  newLine();
  acedInitGet(0, nullptr);
  const ads_point b = {base[0], base[1], 0.0};
  ads_point p{};
  if (acedGetPoint(b, PromptText(kTextSecondCorner), p) != RTNORM) return 0;
  storeXY(p, point);
  return 1;
}
