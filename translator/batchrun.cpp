// The Translate button: every listed file in turn gets its output name, the
// printer or the overwrite question where they apply, and its argument vector
// for the driver.
#include <unistd.h>

#include "platform/messagebox.h"
#include "translator/outputformats.h"
#include "translator/translatordlg.h"

namespace {

// The output path of an input: a folder, the input's base name and the row's extension.
std::string outputPath(const std::string& input, const std::string& outputFolder,
                       bool useInputDirectory, const char* extension) {
  const size_t slash = input.rfind('/');
  const std::string name = slash == std::string::npos ? input : input.substr(slash + 1);
  const size_t dot = name.rfind('.');
  const std::string base = dot == std::string::npos ? name : name.substr(0, dot);
  std::string folder = outputFolder;
  if (useInputDirectory) folder = slash == std::string::npos ? "" : input.substr(0, slash + 1);
  return folder + base + "." + extension;
}

int32_t runDriver(TranslateFunc translate, std::vector<std::string>& args) {
  std::vector<char*> vector;
  for (std::string& a : args) vector.push_back(a.data());
  return translate(int32_t(vector.size()), vector.data());
}

}  // namespace

int32_t CTranslatorDlg::ClickTranslate() {
  if (!Control(IDC_TRANSLATE).visible || !Control(IDC_TRANSLATE).enabled) return 0;
  control(IDC_TRANSLATE).visible = false;
  enable(IDC_ADD_FILES, false);
  enable(IDC_REMOVE_FILES, false);
  CTranslatingDlg translating;
  translating.count = int32_t(inputFiles_.size());
  ui_.TranslatingCreated(translating);
  const OutputFormatEntry& row = outputFormatList[outputFormat];
  int32_t failures = 0;
  skippedExisting_ = 0;
  for (size_t i = 0; i < inputFiles_.size(); ++i) {
    const std::string& input = inputFiles_[i];
    const std::string output = outputPath(input, outputFolder, useInputDirectory != 0, row.extension);
    std::vector<std::string> args = {kTranslatorAppName, input};
    std::string shown;
    bool skip = false, exists = false;
    if (row.printer && print) {
      // A printer not chosen leaves nothing to translate to: the file is skipped.
      std::optional<std::string> port = ui_.PrintSetup();
      skip = !port;
      if (port) {
        shown = *port;
        args.push_back(port->substr(0, port->find(':')));
      }
    } else {
      // Names that differ only in case are two files here; the same file
      // under another name (a link, a case-blind file system) is caught by
      // its identity.
      if (output == input || SameFileName(input, output)) {
        ShowMessageBox(("Output file cannot be the same as input file:" + input).c_str(),
                       kTranslatorAppName, MB_OK | MB_ICONWARNING);
        ++failures;
        break;
      }
      shown = output;
      args.push_back(output);
      if (askOverwrite_ && access(output.c_str(), W_OK) == 0) {
        COutputExistsDlg question;
        question.path = output;
        question.OnInitDialog();
        ui_.RunOutputExists(question);
        skip = exists = question.answer == 0;
        if (question.answer == 2) askOverwrite_ = false;
      }
    }
    args.insert(args.end(), {"-rof", row.key});
    if (!useOriginalDpi) args.insert(args.end(), {"-dpi", Control(IDC_NEW_DPI).text});
    if (!useOriginalResolutions)
      args.insert(args.end(), {"-xdpi", Control(IDC_X_RESOLUTION).text, "-ydpi",
                               Control(IDC_Y_RESOLUTION).text});
    translating.input = input;
    translating.output = shown;
    translating.index = int32_t(i);
    translating.skipped = exists;
    if (exists) ++skippedExisting_;
    ui_.TranslatingUpdated(translating);
    if (!skip && !runDriver(translate_, args)) ++failures;
  }
  ui_.TranslatingDestroyed(translating);
  control(IDC_RESTART).visible = true;
  return failures;
}
