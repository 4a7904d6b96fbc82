// The terminal front end's dialogs: the question on the terminal, the progress
// bar and the message lines that clear it first.
#include "translator/terminalui.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

namespace {

// Shows a translation run as a progress bar on a terminal, or as plain lines elsewhere. While the
// object lives, message boxes arrive at showMessage, which wipes the bar, prints, and redraws it
// from the values drawBar saved last. The Translating calls mark the run's start and end in
// running_, and barShown_ tells clearBar whether there is a bar to wipe.
constexpr int kBarCells = 24;

bool isTerminal(FILE* f) { return f && isatty(fileno(f)) == 1; }

// Widths of 20 or less count as unknown and give 80, so the width drawBar cuts to is at least 20
// and its subtraction of 3 cannot wrap.
int terminalWidth(FILE* f) {
  winsize ws{};
  if (ioctl(fileno(f), TIOCGWINSZ, &ws) == 0 && ws.ws_col > 20) return ws.ws_col;
  return 80;
}

}  // namespace

TerminalUi::TerminalUi(FILE* in, FILE* out, std::vector<std::string> files, std::string port,
                       OverwriteAnswer overwrite)
    : in_(in),
      out_(out),
      interactive_(isTerminal(in)),
      live_(isTerminal(out)),
      files_(std::move(files)),
      port_(std::move(port)),
      overwrite_(overwrite) {
  previous_ = SetMessageBoxHandler(showMessage, this, &previousArg_);
}

// The handler was registered with this object as its argument, so it must be replaced before the
// object goes.
TerminalUi::~TerminalUi() { SetMessageBoxHandler(previous_, previousArg_, nullptr); }

int32_t TerminalUi::showMessage(const char* text, const char* caption, uint32_t, void* arg) {
  auto* ui = static_cast<TerminalUi*>(arg);
  ui->clearBar();
  std::fprintf(ui->out_, "%s: %s\n", caption, text);
  if (ui->live_ && ui->running_) ui->drawBar(ui->barDone_, ui->barCount_, ui->barText_);
  std::fflush(ui->out_);
  return IDOK;
}

std::vector<std::string> TerminalUi::OpenFiles(int32_t) { return files_; }

std::optional<std::string> TerminalUi::PrintSetup() {
  if (port_.empty()) return std::nullopt;
  return port_;
}

void TerminalUi::RunOutputExists(COutputExistsDlg& dialog) {
  clearBar();
  if (overwrite_ == OverwriteAnswer::Yes) return dialog.ClickYesToAll();
  // An answer given by option needs no line of its own: the run's line for
  // the file says it was skipped.
  if (overwrite_ == OverwriteAnswer::No) return dialog.ClickNo();
  if (!interactive_) {
    std::fprintf(out_, "%s: %s\n  not overwritten (answer with --overwrite=yes or no)\n",
                 COutputExistsDlg::kCaption, dialog.PathText().c_str());
    return dialog.ClickNo();
  }
  std::fprintf(out_, "%s: %s\n%s [y]es, [N]o, yes to [a]ll: ", COutputExistsDlg::kCaption,
               dialog.PathText().c_str(), COutputExistsDlg::kQuestion);
  std::fflush(out_);
  char line[64] = "";
  // End of input or a read error keeps the existing file.
  if (!std::fgets(line, sizeof line, in_)) return dialog.ClickNo();
  // Only the first character counts, so "yes" equals "y", and an empty line is No.
  const char c = line[0];
  if (c == 'y' || c == 'Y') dialog.ClickYes();
  else if (c == 'a' || c == 'A') dialog.ClickYesToAll();
  else dialog.ClickNo();
}

void TerminalUi::TranslatingCreated(CTranslatingDlg& dialog) {
  running_ = dialog.count > 0;
  if (live_ && running_) drawBar(0, dialog.count, "");
}

void TerminalUi::TranslatingUpdated(CTranslatingDlg& dialog) {
  const std::string text =
      dialog.skipped ? dialog.input + " To " + dialog.output + ": skipped (exists)"
                     : std::string(CTranslatingDlg::kCaption) + " " + dialog.input + " To " + dialog.output;
  // The index starts at 0 and serves as the number done: the first of ten files shows 0/10 on the
  // bar but [1/10] as a plain line.
  if (live_) drawBar(dialog.index, dialog.count, text);
  else std::fprintf(out_, "[%d/%d] %s\n", dialog.index + 1, dialog.count, text.c_str());
  std::fflush(out_);
}

void TerminalUi::TranslatingDestroyed(CTranslatingDlg& dialog) {
  running_ = false;
  if (!live_ || dialog.count == 0) return;
  drawBar(dialog.count, dialog.count, "done");
  std::fputc('\n', out_);
  // The finished bar stays on screen above the newline, so a later clearBar must not wipe the new
  // line.
  barShown_ = false;
  std::fflush(out_);
}

void TerminalUi::Beep() {
  std::fputc('\a', out_);
  std::fflush(out_);
}

void TerminalUi::clearBar() {
  if (!barShown_) return;
  std::fputs("\r\033[K", out_);
  barShown_ = false;
}

// [#####-------] 3/10 Translating a.tif To b.cg4, cut to the terminal's width.
void TerminalUi::drawBar(int32_t done, int32_t count, const std::string& text) {
  barDone_ = done;
  barCount_ = count;
  barText_ = text;
  // The product is formed in 64 bits to avoid overflow; 3 of 10 gives 72 / 10 = 7 filled cells and
  // 17 dashes.
  const int filled = count > 0 ? int(int64_t(done) * kBarCells / count) : 0;
  std::string line(1, '[');
  line.append(size_t(filled), '#').append(size_t(kBarCells - filled), '-');
  line += "] " + std::to_string(done) + "/" + std::to_string(count) + " " + text;
  // One column stays free so the line does not wrap, since a carriage return goes back only to the
  // start of the current line.
  const size_t width = size_t(terminalWidth(out_) - 1);
  if (line.size() > width) line = line.substr(0, width - 3) + "...";
  std::fprintf(out_, "\r\033[K%s", line.c_str());
  barShown_ = true;
  std::fflush(out_);
}
