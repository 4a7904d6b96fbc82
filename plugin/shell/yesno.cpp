// The yes/no question on the command line, shared by the commands that ask
// before converting or trying again.
#include "plugin/shell/yesno.h"

#include <string>

#include "plugin/shell/catalog.h"
#include "plugin/shell/input.h"
#include "plugin/shell/keywords.h"

int AskYesNo(int questionText, int enterAnswer) {
  PromptLine(PromptText(questionText));
  std::string keywords;
  for (const KeywordEntry *row = YesNoKeywordTable; row->name; ++row) {
    if (!keywords.empty()) keywords += ' ';
    keywords += row->name;
  }
  int value = -1;
  if (AskKeyword(YesNoKeywordTable, keywords.c_str(), PromptText(134), &value)) return value == 1 ? 1 : 0;
  int status = 0;
  LastInputStatus(&status);
  return status == INPUT_NONE ? enterAnswer : 0;
}
