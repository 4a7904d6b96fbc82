// The training dialog in its command-line form until the training dialogs
// come: the characters to review (blank-separated, Enter for all) and the
// orientation (whole degrees, Enter for all, given back as -1).
#include <cstdlib>

#include "host/app/facade.h"
#include "plugin/commands/textcommands.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/input.h"

namespace {

constexpr int kTextReviewCharacters = 1303;
constexpr int kTextReviewOrientation = 1304;

} // namespace

int doTextTrainDialog(int, std::string *characters, int *orientation) {
  char answer[512] = {};
  PromptLine("");
  int r = acedGetString(1, PromptText(kTextReviewCharacters), answer, sizeof answer);
  if (r != host::RTNORM && r != host::RTNONE) return 0;
  *characters = r == host::RTNORM ? answer : "";
  *orientation = -1;
  for (;;) {
    PromptLine("");
    char degrees[32] = {};
    r = acedGetString(0, PromptText(kTextReviewOrientation), degrees, sizeof degrees);
    if (r != host::RTNORM && r != host::RTNONE) return 0;
    if (r == host::RTNONE || degrees[0] == '\0') return 1;
    char *end = nullptr;
    const long d = std::strtol(degrees, &end, 10);
    if (*end == '\0' && d >= 0 && d < 360) {
      *orientation = static_cast<int>(d);
      return 1;
    }
  }
}
