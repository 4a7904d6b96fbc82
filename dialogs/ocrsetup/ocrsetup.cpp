// The library's call and the sheet run headless: each scripted answer does
// what a click or typing would on the page in front ("!ocrsetup VERB ...":
// page N brings page N (1-4) to the front; type ID TEXT puts TEXT in edit ID
// in place of its text; enter ID presses Enter at the end of edit ID; click
// ID clicks button, check box or radio button ID; select ID LINE selects
// line LINE of list ID, -1 none; slide ID POS moves trackbar ID; ok; cancel).
// An answer the page cannot take is passed over; any other answer, or none,
// cancels the sheet. Boxes and the file dialog are the host's, answered by
// "!msgbox" and "!file".
#include "dialogs/ocrsetup/ocrsetup.h"

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/ocrsetup/settingsheet.h"
#include "host/app/facade.h"
#include "host/app/facadefiles.h"
#include "host/app/facadeui.h"
#include "host/app/session.h"
#include "host/ui/answerline.h"

namespace {

using ocrsetup::CPropSheet1;

// The caller's text callback, kept after the call for the sheet's texts.
promptTextFunc SheetTexts = nullptr;

class HostUi : public ocrsetup::SheetUi {
public:
  bool ask(const ocrsetup::ShownMessage &m) override {
    return acedMessageBox(m.text.c_str(), m.caption.c_str(), host::MB_YESNO | host::MB_ICONQUESTION) ==
           host::IDYES;
  }
  void warn(const ocrsetup::ShownMessage &m) override {
    acedMessageBox(m.text.c_str(), m.caption.c_str(), host::MB_OK | host::MB_ICONEXCLAMATION);
  }
  std::optional<std::string> chooseFile(const ocrsetup::FileChoice &choice) override {
    host::FileDialogRequest request;
    request.title = choice.title;
    for (const auto &[description, pattern] : choice.filters) request.filters += description + "|" + pattern + "|";
    request.folder = choice.folder;
    request.defaultExt = choice.defaultExt;
    // A name not there yet is a new file.
    request.fileMustExist = choice.mustExist;
    request.pathMustExist = choice.mustExist;
    host::FileDialogResult result;
    if (acedFileDialog(request, &result) != host::RTNORM || !result.ok) return std::nullopt;
    return result.path;
  }
};

std::optional<int> number(const std::vector<std::string> &words, std::size_t at) {
  if (at >= words.size()) return std::nullopt;
  const std::optional<long> n = host::parseAnswerInteger(words[at]);
  if (!n || *n < INT_MIN || *n > INT_MAX) return std::nullopt;
  return static_cast<int>(*n);
}

// One answer carried out on the page in front; false when it closes the sheet
// (*ok says how).
bool carryOut(CPropSheet1 &sheet, const std::vector<std::string> &words, bool *ok) {
  const std::string verb = words.size() > 1 ? words[1] : "";
  ocrsetup::SheetPage &page = sheet.page(sheet.activePage());
  const std::optional<int> id = number(words, 2);
  if (verb == "ok") {
    sheet.pressOk();
    *ok = true;
    return false;
  }
  if (verb == "cancel") return false;
  if (!id) return true;
  if (verb == "page") sheet.showPage(*id - 1);
  else if (verb == "type") page.type(*id, words.size() > 3 ? words[3] : "");
  else if (verb == "enter") page.enter(*id);
  else if (verb == "click") page.click(*id);
  else if (const std::optional<int> value = number(words, 3); value && verb == "select") page.select(*id, *value);
  else if (value && verb == "slide") page.slide(*id, *value);
  return true;
}

// The sheet on the session's answers until it closes: true for OK.
bool runScripted(CPropSheet1 &sheet) {
  host::Session *session = host::facadeSession();
  if (session == nullptr) return false;
  sheet.open();
  for (;;) {
    const std::optional<std::string> answer = session->answers().nextDialogAnswer();
    if (!answer) return false;
    const auto words = host::splitAnswerWords(*answer);
    if (!words || words->empty() || (*words)[0] != "ocrsetup") return false;
    bool ok = false;
    if (!carryOut(sheet, *words, &ok)) return ok;
  }
}

} // namespace

int do_textconfigC(TextConfigParams *params, promptTextFunc text, textConfigAllocFunc alloc,
                   textConfigFreeFunc release) {
  if (params == nullptr || alloc == nullptr || release == nullptr) return 0;
  SheetTexts = text;
  HostUi ui;
  try {
    return ocrsetup::RunTextConfigSheet(params, SheetTexts, alloc, release, ui, runScripted);
  } catch (...) {
    return 0;
  }
}
