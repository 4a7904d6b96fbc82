// Headless message boxes and file dialogs answered from the script.
#include "host/ui/boxes.h"

#include <filesystem>
#include <system_error>

#include "host/ui/answerline.h"
#include "host/ui/front.h"

namespace host {

namespace {

// The order matters: messageBox() uses the style's default button number as an index into this
// list. An unlisted style gets a lone OK.
std::vector<int> buttonsOf(int style) {
  switch (style & 0xF) {
  case MB_OKCANCEL: return {IDOK, IDCANCEL};
  case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
  case MB_YESNO: return {IDYES, IDNO};
  default: return {IDOK};
  }
}

std::string iconOf(int style) {
  // The masked value is compared whole, not bit by bit: MB_ICONEXCLAMATION (0x30) contains the
  // bits of both MB_ICONERROR and MB_ICONQUESTION.
  switch (style & 0xF0) {
  case MB_ICONERROR: return "error";
  case MB_ICONQUESTION: return "question";
  case MB_ICONEXCLAMATION: return "warning";
  case MB_ICONINFORMATION: return "information";
  default: return "";
  }
}

int buttonNamed(const std::string& word) {
  if (word == "ok") return IDOK;
  if (word == "cancel") return IDCANCEL;
  if (word == "yes") return IDYES;
  if (word == "no") return IDNO;
  // 0 is the id of no button, so an unknown word matches nothing in the box.
  return 0;
}

std::vector<std::string> splitOn(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // With <=, a separator at the end still yields a last empty part, and empty text yields one
  // empty part.
  while (start <= text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

} // namespace

std::vector<FileFilter> parseFileFilters(const std::string& list) {
  std::vector<FileFilter> filters;
  std::vector<std::string> parts = splitOn(list, '|');
  // Parts are taken in pairs. "Text|*.txt|All|*.*|" splits into five, giving pairs 0-1 and 2-3;
  // the empty fifth has no partner and is left out.
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    FileFilter f;
    f.description = parts[i];
    for (std::string& p : splitOn(parts[i + 1], ';'))
      if (!p.empty()) f.patterns.push_back(std::move(p));
    if (!f.patterns.empty()) filters.push_back(std::move(f));
  }
  return filters;
}

int Boxes::messageBox(const std::string& text, const std::string& caption, int style) {
  MessageBoxRecord r;
  r.caption = caption;
  r.text = text;
  r.style = style;
  r.buttons = buttonsOf(style);
  r.icon = iconOf(style);
  // For MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2 (0x134) this is 1, the second button, No. A
  // number past the last button falls back to the first.
  std::size_t def = static_cast<std::size_t>((style & 0xF00) >> 8);
  r.result = r.buttons[def < r.buttons.size() ? def : 0];
  DialogFront* front = answers_.dialogFront();
  if (std::optional<std::string> answer = front ? front->messageBoxAnswer(r) : answers_.nextDialogAnswer()) {
    auto words = splitAnswerWords(*answer);
    // An answer that does not fit, such as "msgbox yes" on an OK box or a file answer, has already
    // been taken from the stream. The default set above then stands and answered stays false.
    if (words && words->size() == 2 && (*words)[0] == "msgbox") {
      int id = buttonNamed((*words)[1]);
      for (int b : r.buttons)
        if (b == id) {
          r.result = id;
          r.answered = true;
        }
    }
  }
  boxes_.push_back(r);
  return r.result;
}

FileDialogResult Boxes::fileDialog(const FileDialogRequest& request) {
  namespace fs = std::filesystem;
  FileDialogRecord record;
  record.request = request;
  // The records outlive this call, and the hook may refer to things of the caller that do not. The
  // loop below calls the hook through request instead.
  record.request.typeChanged = nullptr;
  record.filters = parseFileFilters(request.filters);
  int count = static_cast<int>(record.filters.size());
  // Without filters count is 0 and the index is still 1.
  int index = request.filterIndex >= 1 && request.filterIndex <= count ? request.filterIndex : 1;
  std::string ext = request.defaultExt;
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);

  FileDialogResult result;
  result.filterIndex = index;
  // Each continue asks for another answer, with the filter chosen so far; each break ends the
  // dialog, and result.ok is true only if the last step was reached.
  while (true) {
    DialogFront* front = answers_.dialogFront();
    std::optional<std::string> answer = front ? front->fileDialogAnswer(record, index) : answers_.nextDialogAnswer();
    if (!answer) break;
    auto words = splitAnswerWords(*answer);
    // An answer of the wrong form ends the dialog as cancelled, unlike the refusals below, which
    // go on to the next answer.
    if (!words || words->empty() || (*words)[0] != "file" || words->size() < 2 || words->size() > 3) {
      record.refused.push_back(*answer + ": not an answer for a file dialog");
      break;
    }
    if (words->size() == 2 && (*words)[1] == "cancel") break;
    std::string name = (*words)[1].empty() ? request.name : (*words)[1];
    int chosen = index;
    if (words->size() == 3) {
      std::optional<long> n = parseAnswerInteger((*words)[2]);
      // The range is checked on the long, so the cast to int below cannot lose anything. With no
      // filters every index is refused.
      if (!n || *n < 1 || *n > count) {
        record.refused.push_back(*answer + ": no such filter");
        continue;
      }
      chosen = static_cast<int>(*n);
    }
    // The change holds even if this answer is refused further down. The hook may rewrite name, so
    // the name is tested only after it.
    if (chosen != index) {
      index = chosen;
      record.typeChanges.push_back(index);
      if (request.typeChanged) request.typeChanged(index, name);
    }
    if (name.empty()) {
      record.refused.push_back(*answer + ": no name");
      continue;
    }
    fs::path path(name);
    if (path.is_relative() && !request.folder.empty()) path = fs::path(request.folder) / path;
    // Done before the checks below so that they test the path that will be returned: "plan" with
    // the extension "txt" is looked up as "plan.txt".
    if (!ext.empty() && !path.filename().has_extension()) path += "." + ext;
    std::error_code ec;
    fs::path folder = path.parent_path();
    // An empty parent means a bare name with no folder given, so there is nothing to check. With
    // ec a failed query counts as a missing folder instead of throwing.
    if (request.pathMustExist && !folder.empty() && !fs::is_directory(folder, ec)) {
      record.refused.push_back(*answer + ": the folder does not exist");
      continue;
    }
    bool exists = fs::exists(path, ec);
    if (!request.save && request.fileMustExist && !exists) {
      record.refused.push_back(*answer + ": the file does not exist");
      continue;
    }
    // The box comes last in the condition because it takes an answer of its own: replacing a file
    // needs "!file a.txt" followed by "!msgbox yes". Another file answer in that place is used up
    // by the box and counts as No.
    if (request.save && request.overwritePrompt && exists &&
        messageBox(path.string() + " already exists.\nDo you want to replace it?", request.title,
                   MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES) {
      record.refused.push_back(*answer + ": not replaced");
      continue;
    }
    result.ok = true;
    result.path = path.string();
    break;
  }
  // Set on cancel as well, so the caller learns the last filter chosen.
  result.filterIndex = index;
  record.result = result;
  files_.push_back(std::move(record));
  return result;
}

} // namespace host
