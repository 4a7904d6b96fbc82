// A user interface for the dialog model that answers from a script and
// records what it was shown.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "translator/translatorui.h"

namespace translatortest {

class ScriptedUi final : public TranslatorUi {
 public:
  // Answers, used in order; when they run out: no files, Cancel, No.
  std::deque<std::vector<std::string>> files;
  std::deque<std::optional<std::string>> ports;
  std::deque<char> overwriteAnswers;  // 'y', 'n' or 'a'

  // What happened.
  std::vector<int32_t> filterIndexes;
  int32_t printSetups = 0;
  std::vector<std::string> questions;  // paths asked about
  std::vector<std::pair<std::string, std::string>> translating;  // texts 1017 and 1018
  int32_t created = 0, destroyed = 0, beeps = 0;

  std::vector<std::string> OpenFiles(int32_t filterIndex) override {
    filterIndexes.push_back(filterIndex);
    if (files.empty()) return {};
    std::vector<std::string> f = files.front();
    files.pop_front();
    return f;
  }
  std::optional<std::string> PrintSetup() override {
    ++printSetups;
    if (ports.empty()) return std::nullopt;
    std::optional<std::string> p = ports.front();
    ports.pop_front();
    return p;
  }
  void RunOutputExists(COutputExistsDlg& dialog) override {
    questions.push_back(dialog.PathText());
    char a = 'n';
    if (!overwriteAnswers.empty()) {
      a = overwriteAnswers.front();
      overwriteAnswers.pop_front();
    }
    if (a == 'y') dialog.ClickYes();
    else if (a == 'a') dialog.ClickYesToAll();
    else dialog.ClickNo();
  }
  void TranslatingCreated(CTranslatingDlg&) override { ++created; }
  void TranslatingUpdated(CTranslatingDlg& d) override { translating.emplace_back(d.input, d.output); }
  void TranslatingDestroyed(CTranslatingDlg&) override { ++destroyed; }
  void Beep() override { ++beeps; }
};

}  // namespace translatortest
