// The imgconvert command line. Arguments beginning with "--" make it the batch
// front end of the main dialog; without them it is the driver's own syntax.
// Help goes to standard output; the batch form tells on the error stream
// when it uses remembered settings.
#include "translator/imgconvertcli.h"

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "translator/batchoptions.h"
#include "translator/outputformats.h"
#include "translator/terminalui.h"
#include "translator/translate.h"
#include "translator/translatorapp.h"

namespace {

// Chooses between two front ends by the arguments and turns the outcome into an exit status.
// Without a -- argument the driver is called directly. Otherwise ParseBatchOptions fills a
// BatchOptions, and the run either answers at once (settings shown or forgotten, formats listed)
// or plays the options as clicks and typing on a CTranslatorDlg, ending with its Translate button.
// The remembered settings are shared state: they are copied before the dialog starts and put back
// after it has ended when the status is 2, so both steps must stay outside InitInstance.
constexpr const char* kUsage =
    "usage: imgconvert IN OUT [-rof KEY] [-dpi N] [-xdpi X -ydpi Y] [-odpi N]\n"
    "                  [-rot 90|180|270] [-ext]\n"
    "       imgconvert [--format F] [--out-dir DIR | --use-input-dir]\n"
    "                  [--dpi N | --original-dpi] [--xdpi X] [--ydpi Y | --original-res]\n"
    "                  [--print lpt1|lpt2|lpt3] [--overwrite ask|yes|no] [--] FILE...\n"
    "       imgconvert [--format F] ... --save-settings\n"
    "       imgconvert --show-settings | --reset-settings | --formats | --help\n"
    "\n"
    "The first form translates IN into OUT; the format comes from -rof KEY or\n"
    "OUT's extension (cg4, pcx, ps, tif, g4, rnl, rtl, ...). It takes no --\n"
    "options.\n"
    "The second form translates each FILE as the Translate button does; the\n"
    "settings given are remembered for the next run, which says when it uses them:\n"
    "  --format F        output format: list index 0-25, name or key (see --formats)\n"
    "  --out-dir DIR     write the outputs into DIR\n"
    "  --use-input-dir   write each output beside its input\n"
    "  --dpi N           take the inputs to be N dpi on both axes\n"
    "  --original-dpi    keep the inputs' own resolution\n"
    "  --xdpi X, --ydpi Y  resample to X by Y dpi\n"
    "  --original-res    no resampling\n"
    "  --print PORT      send printer formats to a parallel port\n"
    "  --overwrite A     existing outputs: ask (on a terminal), yes (all), no\n"
    "  --save-settings   remember the settings given without translating (no FILE)\n"
    "  --show-settings   show the remembered settings\n"
    "  --reset-settings  forget them\n"
    "  --formats         list the output formats\n"
    "  -h, -help, --help this text\n"
    "\n"
    "Only the first page of a multi-page file is translated; a message says how\n"
    "many pages were not.\n"
    "\n"
    "Exit status: 0 done, 1 a translation failed, 2 a usage error, 3 nothing\n"
    "translated (every output existed and was kept). A refused run remembers\n"
    "nothing.\n";

// The section that the snapshot, the test for remembered settings and the reset all address; the
// three have to agree, or a refused run would restore something other than what it changed.
constexpr const char* kDefault = "Default";

bool isHelp(const char* arg) {
  return std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "-help") == 0 ||
         std::strcmp(arg, "--help") == 0;
}

// Sets a resolution edit the way a user does: the box unchecked, the text typed, the edit left.
void setResolution(CTranslatorDlg& d, int32_t box, int32_t edit, const std::string& text) {
  // With both --xdpi and --ydpi the two calls share one box: the first unchecks it and the second
  // finds it unchecked, so it is not clicked back on.
  if (d.Control(box).checked) d.ClickCheckBox(box);
  d.SetEditText(edit, text);
  d.LeaveControl(edit);
}

void setChecked(CTranslatorDlg& d, int32_t box, bool checked) {
  // A click is sent only when the state differs, so asking for the state the box already has
  // changes nothing.
  if (d.Control(box).checked != checked) d.ClickCheckBox(box);
}

// The settings as --show-settings lists them, each a name and its value. A
// remembered format outside the list is the first row, as the dialog takes it.
std::vector<std::pair<std::string, std::string>> describe(const CTranslatorDlg& d) {
  // The fallback is needed because settingsAction reads the settings without running OnInitDialog,
  // so a stored number reaches this index as it was read.
  const int32_t format = d.outputFormat >= 0 && d.outputFormat < OUTPUT_FORMAT_COUNT ? d.outputFormat : 0;
  const OutputFormatEntry& row = outputFormatList[format];
  return {
      {"format", std::to_string(format) + " " + row.key + " (" + row.name + ")"},
      {"output", d.useInputDirectory ? std::string("beside each input")
                                     : "into " + (d.outputFolder.empty() ? std::string("(no folder)")
                                                                          : d.outputFolder)},
      {"dpi", d.useOriginalDpi ? std::string("the input's own") : "taken as " + std::to_string(d.dpi)},
      {"resampling", d.useOriginalResolutions ? std::string("none")
                                              : "to " + std::to_string(d.xResolution) + " x " +
                                                    std::to_string(d.yResolution) + " dpi"},
  };
}

// The remembered settings this run takes, as one line; empty when the command
// line gives them all.
std::string rememberedInUse(const CTranslatorDlg& d, const BatchOptions& o) {
  const OutputFormatEntry& row = outputFormatList[d.outputFormat];
  std::vector<std::string> parts;
  if (!o.format) parts.push_back(std::string("format ") + row.key + " (" + row.name + ")");
  // With a port given the outputs go to the printer, so a remembered folder plays no part and is
  // not mentioned.
  if (!o.outputFolder && !o.useInputDirectory && o.port.empty())
    parts.push_back(d.useInputDirectory ? "outputs beside their inputs"
                                        : "outputs into " + d.outputFolder);
  if (!o.dpi && !o.originalDpi)
    parts.push_back(d.useOriginalDpi ? "the inputs' own dpi"
                                     : "inputs taken as " + std::to_string(d.dpi) + " dpi");
  if (!o.originalResolutions) {
    // One axis given leaves the other to memory: --xdpi 300 with a remembered Y of 200 reports
    // only "Y resolution 200 dpi". With neither given, the whole resampling choice is remembered.
    if (!o.xdpi && !o.ydpi)
      parts.push_back(d.useOriginalResolutions ? std::string("no resampling")
                                               : "resampled to " + std::to_string(d.xResolution) +
                                                     " x " + std::to_string(d.yResolution) + " dpi");
    else if (!o.ydpi)
      parts.push_back("Y resolution " + std::to_string(d.yResolution) + " dpi");
    else if (!o.xdpi)
      parts.push_back("X resolution " + std::to_string(d.xResolution) + " dpi");
  }
  std::string line;
  for (const std::string& p : parts) line += (line.empty() ? "" : ", ") + p;
  return line;
}

// Outputs go into a remembered folder that must still be there.
bool outputFolderMissing(const CTranslatorDlg& d, const BatchOptions& o, FILE* err) {
  // Reads the dialog after the options were applied. A folder from --out-dir has already passed
  // LeaveControl, and outputs beside the inputs or sent to a printer need no folder, so only a
  // remembered one is left to test.
  if (o.outputFolder || d.useInputDirectory || (d.print && outputFormatList[d.outputFormat].printer))
    return false;
  struct stat st;
  if (!d.outputFolder.empty() && stat(d.outputFolder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return false;
  if (d.outputFolder.empty())
    std::fprintf(err, "imgconvert: no output folder is remembered; give --out-dir DIR or --use-input-dir\n");
  else
    std::fprintf(err,
                 "imgconvert: the remembered output folder %s no longer exists; give --out-dir DIR "
                 "or --use-input-dir\n",
                 d.outputFolder.c_str());
  return true;
}

// The options as the user's actions on the open dialog, then the Translate
// button; the exit status.
int runDialog(CTranslatorDlg& d, const BatchOptions& o, bool remembered, FILE* err) {
  d.OnInitDialog();
  // This has to come before any option is applied: rememberedInUse reads the dialog's present
  // values, which the steps below overwrite. A run that only saves settings translates nothing and
  // gets no such line.
  if (remembered && !o.files.empty()) {
    const std::string line = rememberedInUse(d, o);
    if (!line.empty())
      std::fprintf(err, "imgconvert: remembered settings: %s (see --show-settings)\n", line.c_str());
  }
  if (o.useInputDirectory) setChecked(d, IDC_USE_INPUT_DIRECTORY, true);
  if (o.outputFolder) {
    // A remembered "beside the input" choice would otherwise stay in force over the folder just
    // given.
    setChecked(d, IDC_USE_INPUT_DIRECTORY, false);
    d.SetEditText(IDC_OUTPUT_FOLDER, *o.outputFolder);
    if (!d.LeaveControl(IDC_OUTPUT_FOLDER)) return 2;
  }
  // The format goes first because the print box is shown or hidden by the format; tested earlier,
  // --print would be judged against the remembered format instead of the one given.
  if (o.format) d.SelectOutputFormat(*o.format);
  if (!o.port.empty()) {
    if (!d.Control(IDC_PRINT).visible) {
      std::fprintf(err, "imgconvert: --print needs a printer format\n");
      return 2;
    }
    setChecked(d, IDC_PRINT, true);
  }
  if (o.originalDpi) setChecked(d, IDC_USE_ORIGINAL_DPI, true);
  if (o.dpi) setResolution(d, IDC_USE_ORIGINAL_DPI, IDC_NEW_DPI, *o.dpi);
  if (o.originalResolutions) setChecked(d, IDC_USE_ORIGINAL_RESOLUTIONS, true);
  if (o.xdpi) setResolution(d, IDC_USE_ORIGINAL_RESOLUTIONS, IDC_X_RESOLUTION, *o.xdpi);
  if (o.ydpi) setResolution(d, IDC_USE_ORIGINAL_RESOLUTIONS, IDC_Y_RESOLUTION, *o.ydpi);
  // Only --save-settings gets here without files, as --formats has already been answered. The
  // options are on the dialog by now, and its normal end writes them.
  if (o.files.empty()) return 0;
  if (outputFolderMissing(d, o, err)) return 2;
  for (const auto& [name, listed] : d.ClickAddFiles()) {
    if (name == listed)
      std::fprintf(err, "imgconvert: %s is named twice; it is translated once\n", name.c_str());
    else
      std::fprintf(err, "imgconvert: %s is the same file as %s; it is translated once\n",
                   name.c_str(), listed.c_str());
  }
  // With an empty list, 0 skipped would equal 0 listed and the last line would report status 3.
  if (d.InputFiles().empty()) return 0;
  if (d.ClickTranslate() != 0) return 1;
  // A failure has already returned 1. With three files listed, three kept outputs give 3 and two
  // give 0. Files skipped because no printer was chosen are not in this count.
  return d.SkippedExisting() == int32_t(d.InputFiles().size()) ? 3 : 0;
}

void listFormats(FILE* out) {
  std::fprintf(out, "index  key      ext  name\n");
  for (int32_t i = 0; i < OUTPUT_FORMAT_COUNT; ++i) {
    const OutputFormatEntry& e = outputFormatList[i];
    // The index printed is the number that --format accepts.
    std::fprintf(out, "%5d  %-8s %-4s %s%s%s\n", i, e.key, e.extension, e.name,
                 e.printer ? " (printer)" : "", OutputFormatWritable(i) ? "" : " (not writable)");
  }
}

// The remembered settings as a run found them, put back when the run is
// refused, so that a refused run remembers nothing (the dialog's own start
// writes defaults, and its end writes whatever the options had set).
class SettingsBeforeRun {
 public:
  SettingsBeforeRun() : key_(RegistryProfile("VYR", kTranslatorAppName).SectionKey(kDefault)) {
    for (const std::string& name : RegistryValueNames(key_)) {
      RegistryValue value;
      if (RegistryQueryValue(key_, name, &value)) values_.emplace_back(name, value);
    }
  }
  void restore() const {
    // Deleting first also removes values the run added, which writing the old ones back would
    // leave in place. If nothing was remembered before, the deletion is all that happens.
    RegistryDeleteKey(key_);
    for (const auto& [name, value] : values_) RegistrySetValue(key_, name, value);
  }

 private:
  std::string key_;
  std::vector<std::pair<std::string, RegistryValue>> values_;
};

bool settingsRemembered() {
  return !RegistryValueNames(RegistryProfile("VYR", kTranslatorAppName).SectionKey(kDefault)).empty();
}

// --reset-settings, then --show-settings, as asked.
int settingsAction(const BatchOptions& o, FILE* in, FILE* out, FILE* err) {
  // Resetting comes first, so both options together show what a run would start from after the
  // reset.
  if (o.resetSettings) {
    RegistryDeleteKey(RegistryProfile("VYR", kTranslatorAppName).SectionKey(kDefault));
    std::fprintf(err, "imgconvert: remembered settings forgotten\n");
  }
  if (!o.showSettings) return 0;
  // The dialog needs a user interface to be built on; no files, no port and the answer No suffice,
  // since nothing is translated here.
  TerminalUi ui(in, err, {}, "", OverwriteAnswer::No);
  CTranslatorDlg dialog(ui);
  if (settingsRemembered()) {
    CTranslatorApp().ReadSettings(dialog);
    std::fprintf(out, "Remembered settings (%s):\n", RegistryFilePath().c_str());
  } else {
    std::fprintf(out, "No settings remembered; a batch run starts from these:\n");
  }
  for (const auto& [name, value] : describe(dialog))
    std::fprintf(out, "  %-11s %s\n", name.c_str(), value.c_str());
  return 0;
}

}  // namespace

int ImgconvertMain(int argc, char** argv, FILE* in, FILE* out, FILE* err) {
  if (argc < 2) {
    std::fputs(kUsage, err);
    return 2;
  }
  bool batch = false;
  for (int i = 1; i < argc; ++i) {
    // Help wins wherever it stands, even after -- or in the place of an option's value, and
    // nothing else is done.
    if (isHelp(argv[i])) {
      std::fputs(kUsage, out);
      return 0;
    }
    // One -- argument anywhere selects the batch form, so IN OUT --dpi 300 goes to
    // ParseBatchOptions, which can explain the mix-up of the two forms.
    batch = batch || std::strncmp(argv[i], "--", 2) == 0;
  }
  if (!batch) {
    // A usage error is told apart from a translation that failed.
    TranslateRequest request;
    // The result is used only to tell status 2 from status 1; TranslateMain is given the same
    // arguments again.
    if (!ParseTranslateOptions(argc, argv, &request)) return 2;
    return TranslateMain(argc, argv) ? 0 : 1;
  }

  BatchOptions options;
  if (std::optional<std::string> error = ParseBatchOptions(argc, argv, options)) {
    std::fprintf(err, "imgconvert: %s\n", error->c_str());
    return 2;
  }
  if (options.showSettings || options.resetSettings) return settingsAction(options, in, out, err);
  if (options.listFormats) {
    listFormats(out);
    return 0;
  }
  // Asked before the dialog exists: its start writes defaults, after which the answer would be yes
  // even on a first run.
  const bool remembered = settingsRemembered();
  const SettingsBeforeRun before;
  TerminalUi ui(in, err, options.files, options.port, options.overwrite);
  CTranslatorDlg dialog(ui);
  CTranslatorApp app;
  int status = 0;
  // The callback hands its result out through the captured status, which must therefore outlive
  // the call.
  app.InitInstance(dialog, [&](CTranslatorDlg& d) { status = runDialog(d, options, remembered, err); });
  // The restore has to follow InitInstance, as the dialog's end would write over it. Statuses 0, 1
  // and 3 keep the new settings, even when a translation failed.
  if (status == 2) before.restore();
  return status;
}
