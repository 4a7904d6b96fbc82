// Parsing of the batch form's options: values checked, exclusive choices
// refused, and the first form's arguments caught before they are mistaken for
// input files.
#include "translator/batchoptions.h"

#include <strings.h>
#include <sys/stat.h>

#include <filesystem>

#include "korvane/rio/formatkeys.h"
#include "translator/outputformats.h"

// Turns the batch command line into a BatchOptions, or into one error text that refuses the run. A
// single pass over the arguments separates files from options and checks each value on its own;
// conflicts between options are judged after the pass, so they are found whichever came first.
// Checks on the named files come last, and the guess at a first-form command precedes the search
// for missing inputs. Small helpers hold the rules the pass relies on.
const char* const kFirstForm = "imgconvert IN OUT [-rof KEY] [-dpi N] ...";
const char* const kBatchForm = "imgconvert [--OPTION ...] FILE...";

namespace {

bool isResolution(const std::string& text) {
  // At most five digits reach std::stoi, so it can neither throw nor overflow; signs, blanks and
  // decimals fail here. Leading zeros count as places: 00300 passes as 300, 000300 is refused.
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const int v = std::stoi(text);
  return v >= 50 && v <= 10000;
}

bool isFlag(const std::string& name) {
  // An option left out of this list has the next argument taken as its value, so a new flag
  // belongs here as well as in the chain of ParseBatchOptions.
  return name == "--use-input-dir" || name == "--original-dpi" || name == "--original-res" ||
         name == "--formats" || name == "--save-settings" || name == "--show-settings" ||
         name == "--reset-settings";
}

std::string bothForms() {
  return std::string("the first form, ") + kFirstForm + ", takes no -- options; the batch form is " +
         kBatchForm + " (see --help)";
}

std::string extensionOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder: scans.old/page has no extension,
  // scans.old/page.tif has tif.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return path.substr(dot + 1);
}

// Two files before any "--" where the second is no input (it does not exist)
// or names another output format by its extension: IN OUT of the first form.
bool looksLikeFirstForm(const std::vector<std::string>& positional) {
  if (positional.size() != 2) return false;
  const std::string& second = positional[1];
  struct stat st;
  if (stat(second.c_str(), &st) != 0) return true;
  const std::string in = extensionOf(positional[0]), out = extensionOf(second);
  // Both files exist here. With a format known for the second name, a.tif b.pcx reads as IN OUT,
  // but a.tif b.TIF stays two inputs because case is ignored.
  return FormatCodeFromName(second.c_str()) != 0 && strcasecmp(in.c_str(), out.c_str()) != 0;
}

}  // namespace

// An error can leave o partly filled, so it is to be used only after an empty result. When an
// option with a value is repeated, the last value counts.
std::optional<std::string> ParseBatchOptions(int argc, char** argv, BatchOptions& o) {
  bool filesOnly = false;
  std::vector<std::string> positional;  // files before "--"
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // A lone - goes on as a file name; a longer name that starts with a single dash has to follow
    // --.
    if (!filesOnly && arg.size() > 1 && arg[0] == '-' && arg[1] != '-')
      return arg + " is an option of the first form: " + bothForms();
    if (filesOnly || arg.rfind("--", 0) != 0) {
      o.files.push_back(arg);
      if (!filesOnly) positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      filesOnly = true;
      continue;
    }
    std::string name = arg, value;
    // Only the first = splits, so --out-dir=a=b names the folder a=b.
    const size_t eq = arg.find('=');
    const bool inlineValue = eq != std::string::npos;
    if (inlineValue) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    auto takeValue = [&]() -> bool {
      if (inlineValue) return true;
      if (i + 1 >= argc) return false;
      // The next argument is taken whatever it begins with; advancing i keeps the loop from
      // reading it again as an option or a file.
      value = argv[++i];
      return true;
    };
    const bool flag = isFlag(name);
    if (flag && inlineValue) return name + " takes no value";
    if (!flag && !takeValue()) return name + " needs a value";
    if (name == "--format") {
      o.format = FindOutputFormat(value);
      // The negative answer must be caught before the value serves as an index into
      // outputFormatList.
      if (*o.format < 0) return "unknown output format '" + value + "' (see --formats)";
      if (!OutputFormatWritable(*o.format))
        return std::string(outputFormatList[*o.format].name) + " cannot be written (see --formats)";
    } else if (name == "--out-dir") {
      // An empty name would put the outputs at the file system's root.
      if (value.empty()) return "--out-dir needs a folder name";
      // Remembered for later runs, which may start elsewhere: made absolute.
      std::error_code ec;
      std::filesystem::path folder = std::filesystem::absolute(value, ec);
      o.outputFolder = ec ? value : folder.string();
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
      // The digit is the fourth character, so lpt2 and Lpt2 both become LPT2: here.
      o.port = "LPT" + value.substr(3) + ":";
    } else if (name == "--overwrite") {
      if (value == "ask") o.overwrite = OverwriteAnswer::Ask;
      else if (value == "yes") o.overwrite = OverwriteAnswer::Yes;
      else if (value == "no") o.overwrite = OverwriteAnswer::No;
      else return "--overwrite takes ask, yes or no";
    } else if (name == "--formats") {
      o.listFormats = true;
    } else if (name == "--save-settings") {
      o.saveSettings = true;
    } else if (name == "--show-settings") {
      o.showSettings = true;
    } else if (name == "--reset-settings") {
      o.resetSettings = true;
    } else {
      return "unknown option " + name;
    }
  }
  if (o.showSettings || o.resetSettings) {
    // Counts distinct options against arguments: --show-settings --reset-settings gives 2 and 2
    // and passes, while --show-settings with a file gives 2 and 1. Writing --show-settings twice
    // is refused too, since a flag counts once.
    const bool alone = argc - 1 == int(o.showSettings) + int(o.resetSettings);
    if (!alone) return "--show-settings and --reset-settings take no other arguments";
    return std::nullopt;
  }
  if (o.outputFolder && o.useInputDirectory) return "--out-dir and --use-input-dir exclude each other";
  if (o.dpi && o.originalDpi) return "--dpi and --original-dpi exclude each other";
  if ((o.xdpi || o.ydpi) && o.originalResolutions)
    return "--xdpi/--ydpi and --original-res exclude each other";
  // Only files before -- are judged, which is why putting -- first gets two such inputs through.
  // Run after the loop below, a missing OUT would be reported as a missing input instead.
  if (looksLikeFirstForm(positional))
    return positional[0] + " " + positional[1] + " reads as IN OUT of the first form: " +
           bothForms() + "; put batch inputs after --";
  for (const std::string& f : o.files) {
    struct stat st;
    if (stat(f.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return "no such file: " + f;
  }
  if (o.saveSettings && !o.files.empty())
    return "--save-settings remembers the settings given without translating: give no files, "
           "or leave it out to translate them";
  if (o.files.empty() && !o.listFormats && !o.saveSettings)
    return "no files given; to remember the settings given without translating, add "
           "--save-settings";
  return std::nullopt;
}
