// The library's two calls and the dialog run headless: each scripted answer
// does what a click would ("!warp BUTTON [ARG]": add, grid, clear, ok,
// cancel; delete N and modify N with list line N selected, none or outside
// the list meaning no line; save [PATH] the Save List button, PATH the file
// chosen in its file dialog, without one the file dialog itself asks).
// Any other answer, or none, cancels the dialog.
#include "dialogs/warp/warpdlg.h"

#include <cstdint>
#include <cstring>
#include <optional>

#include "dialogs/warp/warpmodel.h"
#include "dialogs/warp/warpreport.h"
#include "host/app/facade.h"
#include "host/app/facadefiles.h"
#include "host/app/facadeui.h"
#include "host/app/session.h"
#include "host/ui/answerline.h"

namespace {

promptTextFunc DialogTexts = nullptr;
std::vector<std::string> Shown;

using warpdlg::WarpDialogModel;

int controlNamed(const std::string &word) {
  static const struct {
    const char *word;
    int control;
  } kButtons[] = {{"add", warpdlg::kAddPairs},       {"grid", warpdlg::kGenerateGrid},
                  {"delete", warpdlg::kDeletePair},  {"modify", warpdlg::kModifyPoint},
                  {"clear", warpdlg::kClearAll},     {"ok", warpdlg::kWarpButton},
                  {"cancel", warpdlg::kCancelButton}};
  for (const auto &b : kButtons)
    if (word == b.word) return b.control;
  return 0;
}

// Save List: the report written to the file chosen, the dialog left open.
// A file that cannot be written is said in a message box.
void saveList(const WarpDialogModel &model, const std::string *chosen) {
  std::string path;
  if (chosen) {
    path = *chosen;
  } else {
    host::FileDialogRequest request;
    request.save = true;
    request.title = model.text(warpdlg::kSaveListText);
    request.filters = "Warp text files (*.txt)|*.txt||";
    request.name = "warp.txt";
    request.defaultExt = "txt";
    request.overwritePrompt = true;
    request.pathMustExist = true;
    host::FileDialogResult result;
    if (acedFileDialog(request, &result) != host::RTNORM || !result.ok) return;
    path = result.path;
  }
  if (const int error = warpdlg::WriteWarpReport(path, model.report())) {
    const std::string text = "The point list could not be saved in " + path + ": " + std::strerror(error) + ".";
    acedMessageBox(text.c_str(), model.text(warpdlg::kCaptionText).c_str(), host::MB_OK | host::MB_ICONERROR);
  }
}

// The dialog run on the session's answers until it closes.
WarpDialogModel::Closed runScripted(WarpDialogModel &model) {
  host::Session *session = host::facadeSession();
  if (session == nullptr) return WarpDialogModel::Closed::Cancel;
  for (;;) {
    const std::optional<std::string> answer = session->answers().nextDialogAnswer();
    if (!answer) return WarpDialogModel::Closed::Cancel;
    const auto words = host::splitAnswerWords(*answer);
    if (!words || words->empty() || (*words)[0] != "warp") return WarpDialogModel::Closed::Cancel;
    const std::string button = words->size() > 1 ? (*words)[1] : "";
    const std::string *argument = words->size() > 2 ? &(*words)[2] : nullptr;
    if (button == "save") {
      saveList(model, argument);
      continue;
    }
    const int control = controlNamed(button);
    if (control == warpdlg::kDeletePair || control == warpdlg::kModifyPoint) {
      const std::optional<long> line = argument ? host::parseAnswerInteger(*argument) : std::nullopt;
      model.select(line && *line >= 0 && *line <= INT32_MAX ? static_cast<int>(*line) : -1);
    }
    const WarpDialogModel::Closed closed = model.press(control);
    if (closed != WarpDialogModel::Closed::No) return closed;
  }
}

} // namespace

void SetWarpDialogPrompts(void *, promptTextFunc func) { DialogTexts = func; }

int WarpDialog(void *, std::int16_t *action, std::int16_t *editRequested, const WarpPointArray *sources,
               const WarpPointArray *targets, std::int32_t *index) {
  if (action == nullptr || editRequested == nullptr || index == nullptr) return 0;
  try {
    Shown.clear();
    WarpDialogModel model;
    if (!model.open(sources, targets, *action, *editRequested, *index, DialogTexts)) return 0;
    Shown = model.texts();
    Shown.insert(Shown.end(), model.lines().begin(), model.lines().end());
    if (runScripted(model) != WarpDialogModel::Closed::Ok) return 0;
    *action = model.data().action;
    *editRequested = model.data().editRequested;
    *index = model.data().index;
    return 1;
  } catch (...) {
    return 0;
  }
}

const std::vector<std::string> &WarpDialogShown() { return Shown; }
