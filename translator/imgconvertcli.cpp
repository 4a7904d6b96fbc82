// The imgconvert command line. Arguments beginning with "--" make it the batch
// front end of the main dialog; without them it is the driver's own syntax.
#include "translator/imgconvertcli.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "translator/outputformats.h"
#include "translator/terminalui.h"
#include "translator/translate.h"
#include "translator/translatorapp.h"

namespace {

constexpr const char* kUsage =
    "usage: imgconvert IN OUT [-rof KEY] [-dpi N] [-xdpi X -ydpi Y] [-odpi N]\n"
    "                  [-rot 90|180|270] [-ext]\n"
    "       imgconvert [--format F] [--out-dir DIR | --use-input-dir]\n"
    "                  [--dpi N | --original-dpi] [--xdpi X] [--ydpi Y | --original-res]\n"
    "                  [--print lpt1|lpt2|lpt3] [--overwrite ask|yes|no] [--] FILE...\n"
    "\n"
    "The first form translates IN into OUT; the format comes from -rof KEY or\n"
    "OUT's extension (cg4, pcx, ps, tif, g4, rnl, rtl, ...).\n"
    "The second form translates each FILE as the Translate button does; the\n"
    "settings given are remembered for the next run:\n"
    "  --format F        output format: list index 0-25, name or key (see --formats)\n"
    "  --out-dir DIR     write the outputs into DIR\n"
    "  --use-input-dir   write each output beside its input\n"
    "  --dpi N           take the inputs to be N dpi on both axes\n"
    "  --original-dpi    keep the inputs' own resolution\n"
    "  --xdpi X, --ydpi Y  resample to X by Y dpi\n"
    "  --original-res    no resampling\n"
    "  --print PORT      send printer formats to a parallel port\n"
    "  --overwrite A     existing outputs: ask (on a terminal), yes (all), no\n"
    "  --formats         list the output formats\n";

struct BatchOptions {
  std::optional<int32_t> format;
  std::optional<std::string> outputFolder;
  bool useInputDirectory = false;
  std::optional<std::string> dpi;
  bool originalDpi = false;
  std::optional<std::string> xdpi;
  std::optional<std::string> ydpi;
  bool originalResolutions = false;
  std::string port;  // "LPT1:" and so on
  OverwriteAnswer overwrite = OverwriteAnswer::Ask;
  std::vector<std::string> files;
  bool listFormats = false;
  bool help = false;
};

bool isResolution(const std::string& text) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const int v = std::stoi(text);
  return v >= 50 && v <= 10000;
}

// Fills the options; an error text, or nothing when they are sound.
std::optional<std::string> parseBatch(int argc, char** argv, BatchOptions& o) {
  bool filesOnly = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (filesOnly || arg.rfind("--", 0) != 0) {
      o.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      filesOnly = true;
      continue;
    }
    std::string name = arg, value;
    const size_t eq = arg.find('=');
    const bool inlineValue = eq != std::string::npos;
    if (inlineValue) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    auto takeValue = [&]() -> bool {
      if (inlineValue) return true;
      if (i + 1 >= argc) return false;
      value = argv[++i];
      return true;
    };
    const bool flag = name == "--use-input-dir" || name == "--original-dpi" ||
                      name == "--original-res" || name == "--formats" || name == "--help";
    if (flag && inlineValue) return name + " takes no value";
    if (!flag && !takeValue()) return name + " needs a value";
    if (name == "--format") {
      o.format = FindOutputFormat(value);
      if (*o.format < 0) return "unknown output format '" + value + "' (see --formats)";
    } else if (name == "--out-dir") {
      // Remembered for later runs, which may start elsewhere: made absolute.
      std::error_code ec;
      std::filesystem::path folder = std::filesystem::absolute(value, ec);
      o.outputFolder = ec || value.empty() ? value : folder.string();
    } else if (name == "--use-input-dir") {
      o.useInputDirectory = true;
    } else if (name == "--dpi" || name == "--xdpi" || name == "--ydpi") {
      if (!isResolution(value)) return name + " needs a whole number from 50 to 10000";
      (name == "--dpi" ? o.dpi : name == "--xdpi" ? o.xdpi : o.ydpi) = value;
    } else if (name == "--original-dpi") {
      o.originalDpi = true;
    } else if (name == "--original-res") {
      o.originalResolutions = true;
    } else if (name == "--print") {
      if (strcasecmp(value.c_str(), "lpt1") != 0 && strcasecmp(value.c_str(), "lpt2") != 0 &&
          strcasecmp(value.c_str(), "lpt3") != 0)
        return "--print takes lpt1, lpt2 or lpt3";
      o.port = "LPT" + value.substr(3) + ":";
    } else if (name == "--overwrite") {
      if (value == "ask") o.overwrite = OverwriteAnswer::Ask;
      else if (value == "yes") o.overwrite = OverwriteAnswer::Yes;
      else if (value == "no") o.overwrite = OverwriteAnswer::No;
      else return "--overwrite takes ask, yes or no";
    } else if (name == "--formats") {
      o.listFormats = true;
    } else if (name == "--help") {
      o.help = true;
    } else {
      return "unknown option " + name;
    }
  }
  if (o.outputFolder && o.useInputDirectory) return "--out-dir and --use-input-dir exclude each other";
  if (o.dpi && o.originalDpi) return "--dpi and --original-dpi exclude each other";
  if ((o.xdpi || o.ydpi) && o.originalResolutions)
    return "--xdpi/--ydpi and --original-res exclude each other";
  for (const std::string& f : o.files) {
    struct stat st;
    if (stat(f.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return "no such file: " + f;
  }
  return std::nullopt;
}

// Sets a resolution edit the way a user does: the box unchecked, the text typed, the edit left.
void setResolution(CTranslatorDlg& d, int32_t box, int32_t edit, const std::string& text) {
  if (d.Control(box).checked) d.ClickCheckBox(box);
  d.SetEditText(edit, text);
  d.LeaveControl(edit);
}

void setChecked(CTranslatorDlg& d, int32_t box, bool checked) {
  if (d.Control(box).checked != checked) d.ClickCheckBox(box);
}

// The options as the user's actions on the open dialog, then the Translate
// button; the exit status.
int runDialog(CTranslatorDlg& d, const BatchOptions& o, FILE* out) {
  d.OnInitDialog();
  if (o.useInputDirectory) setChecked(d, IDC_USE_INPUT_DIRECTORY, true);
  if (o.outputFolder) {
    setChecked(d, IDC_USE_INPUT_DIRECTORY, false);
    d.SetEditText(IDC_OUTPUT_FOLDER, *o.outputFolder);
    if (!d.LeaveControl(IDC_OUTPUT_FOLDER)) return 2;
  }
  if (o.format) d.SelectOutputFormat(*o.format);
  if (!o.port.empty()) {
    if (!d.Control(IDC_PRINT).visible) {
      std::fprintf(out, "imgconvert: --print needs a printer format\n");
      return 2;
    }
    setChecked(d, IDC_PRINT, true);
  }
  if (o.originalDpi) setChecked(d, IDC_USE_ORIGINAL_DPI, true);
  if (o.dpi) setResolution(d, IDC_USE_ORIGINAL_DPI, IDC_NEW_DPI, *o.dpi);
  if (o.originalResolutions) setChecked(d, IDC_USE_ORIGINAL_RESOLUTIONS, true);
  if (o.xdpi) setResolution(d, IDC_USE_ORIGINAL_RESOLUTIONS, IDC_X_RESOLUTION, *o.xdpi);
  if (o.ydpi) setResolution(d, IDC_USE_ORIGINAL_RESOLUTIONS, IDC_Y_RESOLUTION, *o.ydpi);
  d.ClickAddFiles();
  if (d.InputFiles().empty()) return 0;
  return d.ClickTranslate() == 0 ? 0 : 1;
}

void listFormats(FILE* out) {
  std::fprintf(out, "index  key      ext  name\n");
  for (int32_t i = 0; i < OUTPUT_FORMAT_COUNT; ++i) {
    const OutputFormatEntry& e = outputFormatList[i];
    std::fprintf(out, "%5d  %-8s %-4s %s%s\n", i, e.key, e.extension, e.name,
                 e.printer ? " (printer)" : "");
  }
}

}  // namespace

int ImgconvertMain(int argc, char** argv, FILE* in, FILE* out) {
  bool batch = false;
  for (int i = 1; i < argc; ++i) batch = batch || std::strncmp(argv[i], "--", 2) == 0;
  if (argc < 2) {
    std::fputs(kUsage, out);
    return 2;
  }
  if (!batch) return TranslateMain(argc, argv) ? 0 : 1;

  BatchOptions options;
  if (std::optional<std::string> error = parseBatch(argc, argv, options)) {
    std::fprintf(out, "imgconvert: %s\n", error->c_str());
    return 2;
  }
  if (options.help || options.listFormats) {
    if (options.help) std::fputs(kUsage, out);
    if (options.listFormats) listFormats(out);
    return 0;
  }
  TerminalUi ui(in, out, options.files, options.port, options.overwrite);
  CTranslatorDlg dialog(ui);
  CTranslatorApp app;
  int status = 0;
  app.InitInstance(dialog, [&](CTranslatorDlg& d) { status = runDialog(d, options, out); });
  return status;
}
