// The translator's dialogs on a terminal: files and printer come from the
// command line, the Output file exists question is asked on the terminal (or
// answered by the command line), the Translating dialog becomes a progress bar
// and message boxes become lines on the error stream, after which the bar is
// drawn again.
#pragma once

#include <cstdio>

#include "platform/messagebox.h"
#include "translator/translatorui.h"

enum class OverwriteAnswer { Ask, Yes, No };

class TerminalUi final : public TranslatorUi {
 public:
  // Questions are read from `in`; everything is shown on `out`. The port is
  // what the print setup dialog answers (such as "LPT1:"), empty for Cancel.
  TerminalUi(FILE* in, FILE* out, std::vector<std::string> files, std::string port,
             OverwriteAnswer overwrite);
  ~TerminalUi() override;
  TerminalUi(const TerminalUi&) = delete;
  TerminalUi& operator=(const TerminalUi&) = delete;

  std::vector<std::string> OpenFiles(int32_t filterIndex) override;
  std::optional<std::string> PrintSetup() override;
  void RunOutputExists(COutputExistsDlg& dialog) override;
  void TranslatingCreated(CTranslatingDlg& dialog) override;
  void TranslatingUpdated(CTranslatingDlg& dialog) override;
  void TranslatingDestroyed(CTranslatingDlg& dialog) override;
  void Beep() override;

 private:
  static int32_t showMessage(const char* text, const char* caption, uint32_t style, void* arg);
  void clearBar();
  void drawBar(int32_t done, int32_t count, const std::string& text);

  FILE* in_;
  FILE* out_;
  bool interactive_;  // questions can be asked
  bool live_;         // the bar is redrawn in place
  bool barShown_ = false;
  // The bar as last drawn while the Translating dialog lives, to be drawn
  // again below a message.
  bool running_ = false;
  int32_t barDone_ = 0, barCount_ = 0;
  std::string barText_;
  std::vector<std::string> files_;
  std::string port_;
  OverwriteAnswer overwrite_;
  MessageBoxHandler previous_ = nullptr;
  void* previousArg_ = nullptr;
};
