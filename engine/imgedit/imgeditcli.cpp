// imgedit: reads an edit script in the call-trace format, checks all of it,
// then replays it through RasterEdit. The input file stands in for the file
// of the script's first load (or is loaded first when the script loads
// none); the result is saved to the output file through the engine's own
// save, in the format its extension names.
#include "engine/imgedit/imgeditcli.h"

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <strings.h>

#include "engine/rasteredit.h"
#include "engine/tracescript.h"
#include "engine/tracetable.h"
#include "korvane/rio/outputfile.h"
#include "korvane/rio/readfailure.h"
#include "korvane/rio/rioformat.h"

namespace {

constexpr const char* kUsage =
    "usage: imgedit SCRIPT [IN] [OUT]\n"
    "Replays SCRIPT, an edit script in the call-trace format written by RasterEdit\n"
    "when VYRTRACE names a file, and saves the result.\n"
    "  IN   a raster file of any readable format; it replaces the file of the\n"
    "       script's first REDIT_LOAD, or is loaded first when the script loads none\n"
    "  OUT  where the result is written, in the format its extension names\n"
    "       (tif, cg4, pcx, rlc, rnl, g3, g4, ps, rtl, img, c4, b4, ...); another\n"
    "       extension keeps the format IN was read in\n"
    "Without IN the script loads or creates its own pictures; without OUT only the\n"
    "script's own saves are written. A command that returns a nonzero status is\n"
    "reported with its script line and the replay goes on, but OUT is then not\n"
    "written. An IN that cannot be read whole is refused.\n"
    "Exit status: 0 done, 1 the input, a command, the script or the output\n"
    "failed, 2 usage error (OUT the same file as IN or SCRIPT included).\n";

struct Extension {
  const char* name;
  rioFormatId format;
};
// Names are compared without regard to case, and several may lead to one format, as cg4, cal, gp4
// and mil do.
constexpr Extension kExtensions[] = {
    {"tif", RIO_FMT_TIFF}, {"tiff", RIO_FMT_TIFF}, {"cg4", RIO_FMT_CALS}, {"cal", RIO_FMT_CALS},
    {"gp4", RIO_FMT_CALS}, {"mil", RIO_FMT_CALS}, {"pcx", RIO_FMT_PCX},   {"rlc", RIO_FMT_RLC},
    {"rnl", RIO_FMT_RNL},  {"g3", RIO_FMT_G3},    {"g4", RIO_FMT_G4},     {"ps", RIO_FMT_PS},
    {"rtl", RIO_FMT_RTL},  {"img", RIO_FMT_IMG2}, {"c4", RIO_FMT_C4},     {"b4", RIO_FMT_B4},
    {"tg4", RIO_FMT_INTERGRAPH}, {"pcl", RIO_FMT_PCL}, {"jdl", RIO_FMT_JDL}, {"crf", RIO_FMT_CRF},
    {"vbf", RIO_FMT_VBF},  {"rle", RIO_FMT_RLE},  {"hpg", RIO_FMT_HPGL},
};

// Returns 0 for a name without an extension or with one the table lacks; save() then falls back to
// the picture's own format.
rioFormatId formatOfName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder: "scans.old/page" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return 0;
  const std::string ext = path.substr(dot + 1);
  for (const Extension& e : kExtensions)
    if (strcasecmp(e.name, ext.c_str()) == 0) return e.format;
  return 0;
}

// What a status of the file commands means for the file named.
const char* fileStatusText(int32_t status) {
  switch (status) {
    case REDIT_ST_FILE_NAME: return "cannot be opened";
    case REDIT_ST_NOT_RASTER: return "is not a readable raster file";
    case REDIT_ST_WRITE_FAILED: return "cannot be written";
    case REDIT_ST_NO_IMAGE: return "no picture to save (the script closed it or made none)";
    case REDIT_ST_NO_MEMORY: return "out of memory";
    case REDIT_ST_ROTATION_FAILED: return "the rotation before saving failed";
    default: return "failed";
  }
}

// Shown on a terminal once the replay has taken more than a second.
class Progress {
 public:
  // Keeps the script pointer without copying the text, so the name must outlive the bar. A stream
  // that is not a terminal turns step() into a no-op, which keeps bars out of redirected messages.
  Progress(FILE* err, const char* script, int32_t total)
      : err_(err), script_(script), total_(total), tty_(isatty(fileno(err))),
        start_(std::chrono::steady_clock::now()) {}
  ~Progress() {
    if (shown_) std::fputc('\n', err_);
  }
  void step(int32_t done) {
    if (!tty_) return;
    const auto now = std::chrono::steady_clock::now();
    // Nothing is drawn in the first second, and after that at most ten times a second however fast
    // the commands run.
    if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    shown_ = true;
    // The product is taken in 64 bits so that a long script cannot overflow it; 45 of 90 calls
    // fill 30 * 45 / 90 = 15 places. done must not exceed total_, or width - filled goes negative
    // and becomes a huge size_t below.
    const int width = 30, filled = total_ ? int(int64_t(width) * done / total_) : width;
    std::fprintf(err_, "\rimgedit: %s [%s%s] %d/%d", script_, std::string(size_t(filled), '#').c_str(),
                 std::string(size_t(width - filled), ' ').c_str(), done, total_);
    std::fflush(err_);
  }
  // A message of its own line while the bar is shown.
  void clear() {
    // Ends the bar's line so that the message starts on a fresh one. With shown_ reset, the
    // destructor adds no second newline unless step() has drawn the bar again.
    if (shown_) std::fputc('\n', err_);
    shown_ = false;
  }

 private:
  FILE* err_;
  const char* script_;
  int32_t total_;
  bool tty_, shown_ = false;
  std::chrono::steady_clock::time_point start_, last_{};
};

bool readScript(const char* path, std::string* text, FILE* err) {
  // With an error code the folder test does not throw: a missing path simply gives false and is
  // reported by the failed open below.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    std::fprintf(err, "imgedit: %s: is a folder\n", path);
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(err, "imgedit: %s: cannot be opened: %s\n", path, std::strerror(errno));
    return false;
  }
  std::ostringstream buffer;
  // An empty script sets the fail bit of buffer, not of in, so it passes the test below and yields
  // an empty text.
  buffer << in.rdbuf();
  if (in.bad()) {
    std::fprintf(err, "imgedit: %s: cannot be read\n", path);
    return false;
  }
  *text = buffer.str();
  return true;
}

// Points a load record at IN and runs it. The record may be the script's own, in which case its
// file name and format are overwritten and its other fields stay as the script set them.
int32_t loadInput(const char* in, reditLoad* record) {
  // The copy is unbounded; it relies on ImgeditMain having refused names of REDIT_PATH_CHARS
  // characters or more.
  std::strcpy(REDIT_LOAD_FN(record), in);
  // Drops the format the script recorded for its own file, since IN may be in another one.
  REDIT_LOAD_FMT(record) = 0;
  return RasterEdit(REDIT_LOAD, record);
}

// The file layer's reason a file was refused or read only in part; empty
// when it gives none.
std::string readFailure(const char* in) {
  // The engine hands back a bare status, so the file is opened once more just to ask for the
  // reason.
  FILE* file = std::fopen(in, "rb");
  if (file == nullptr) return {};
  std::string reason = RasterFileFailureText(file);
  std::fclose(file);
  return reason;
}

// A load status: only a whole page goes on. A page that stopped decoding part
// way is refused, as the other programs refuse it, rather than edited as if
// it were the whole drawing.
bool loadSucceeded(int32_t status, const char* in, FILE* err) {
  if (status == REDIT_OK) return true;
  std::string reason =
      status == REDIT_ST_READ_WARNING || status == REDIT_ST_NOT_RASTER ? readFailure(in) : "";
  if (status == REDIT_ST_READ_WARNING)
    std::fprintf(err, "imgedit: %s: damaged, only part of the page could be read%s%s%s\n", in,
                 reason.empty() ? "" : " (", reason.c_str(), reason.empty() ? "" : ")");
  else
    std::fprintf(err, "imgedit: %s: %s%s%s\n", in, fileStatusText(status),
                 reason.empty() ? "" : ": ", reason.c_str());
  return false;
}

// Returns the program's exit status: 0 when saved, otherwise 1 with the message already written.
int save(const char* outPath, FILE* err) {
  reditStatus status{};
  RasterEdit(REDIT_STATUS, &status);
  // Asked before saving because a script may have closed its picture or never made one; a width of
  // 0 or less is taken as no picture.
  if (REDIT_STATUS_WIDTH(&status) <= 0) {
    std::fprintf(err, "imgedit: %s: %s\n", outPath, fileStatusText(REDIT_ST_NO_IMAGE));
    return 1;
  }
  reditSave record{};
  std::strcpy(REDIT_SAVE_FN(&record), outPath);
  rioFormatId format = formatOfName(outPath);
  // The extension decides first, then the format the engine reports for the picture, then TIFF. A
  // picture read from PCX and saved as "page.dat" therefore stays PCX.
  if (!format) format = REDIT_STATUS_FORMAT(&status) ? REDIT_STATUS_FORMAT(&status) : RIO_FMT_TIFF;
  REDIT_SAVE_FMT(&record) = format;
  const int32_t result = RasterEdit(REDIT_SAVE, &record);
  if (result == REDIT_OK) return 0;
  // The engine answers 19 when the file cannot be made.
  std::fprintf(err, "imgedit: %s: %s\n", outPath,
               fileStatusText(result == REDIT_ST_FILE_NAME ? REDIT_ST_WRITE_FAILED : result));
  return 1;
}

}  // namespace

int ImgeditMain(int argc, char** argv, FILE* out, FILE* err) {
  std::vector<const char*> files;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    // After "--" every argument is a file name, which lets a script whose name begins with a dash
    // be given. A lone "-" counts as a file name even without it.
    if (options && std::strcmp(a, "--") == 0) {
      options = false;
    } else if (options && (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0)) {
      std::fputs(kUsage, out);
      return 0;
    } else if (options && a[0] == '-' && a[1] != '\0') {
      std::fprintf(err, "imgedit: unknown option %s\n%s", a, kUsage);
      return 2;
    } else {
      files.push_back(a);
    }
  }
  if (files.empty() || files.size() > 3) {
    std::fputs(kUsage, err);
    return 2;
  }
  const char* script = files[0];
  const char* in = files.size() > 1 ? files[1] : nullptr;
  const char* outPath = files.size() > 2 ? files[2] : nullptr;
  // Both names are later copied into fixed-size engine records, where the closing null needs a
  // place too, hence >= in the test. The script's name goes into no record and is not limited
  // here.
  for (const char* name : {in, outPath})
    if (name && std::strlen(name) >= REDIT_PATH_CHARS) {
      std::fprintf(err, "imgedit: %s: name longer than %d characters\n", name, REDIT_PATH_CHARS - 1);
      return 1;
    }
  // The path comparisons come before anything is opened, so a mistaken OUT is refused while the
  // files are still untouched.
  for (const char* name : {in, outPath})
    if (name && SamePath(script, name)) {
      std::fprintf(err, "imgedit: %s: is the script itself\n", name);
      return 2;
    }
  if (in && outPath && SamePath(in, outPath)) {
    std::fprintf(err, "imgedit: %s: the output is the input itself\n", outPath);
    return 2;
  }

  std::string text;
  if (!readScript(script, &text, err)) return 1;

  // The whole script is checked before anything is edited.
  traceScriptError problem;
  int32_t calls = 0;
  bool loads = false;
  // This pass calls no engine function. It counts the calls, which gives the bar its total, and
  // learns whether the script has a load that IN can stand in for.
  const bool valid = traceScriptRun(text, [&](int32_t, int32_t code, void*) {
    ++calls;
    loads |= code == REDIT_LOAD;
  }, &problem);
  if (!valid) {
    std::fprintf(err, "imgedit: %s: line %d: %s\n", script, problem.line, problem.message.c_str());
    return 1;
  }

  // With no load in the script, IN has to be the current picture before the first command is
  // replayed.
  if (in && !loads) {
    reditLoad record{};
    if (!loadSucceeded(loadInput(in, &record), in, err)) return 1;
  }

  Progress progress(err, script, calls);
  // Set only when the script has a load of its own. The first one takes IN and clears the flag;
  // later loads read the files they name.
  bool inputPending = in != nullptr && loads, failed = false;
  int32_t done = 0, commandFailures = 0, firstFailure = 0;
  traceScriptRun(text, [&](int32_t line, int32_t code, void* record) {
    // The callback returns nothing and so cannot stop the run; after a refused IN the remaining
    // calls are passed over here.
    if (failed) return;
    int32_t status;
    if (code == REDIT_LOAD && inputPending) {
      inputPending = false;
      status = loadInput(in, static_cast<reditLoad*>(record));
      // loadSucceeded has already written the message, so a refused IN is not counted among the
      // command failures. Going on would apply the edits to the wrong picture or to none.
      if (!loadSucceeded(status, in, err)) failed = true;
    } else {
      status = RasterEdit(code, record);
      if (status != REDIT_OK) {
        // Only the first failing line is kept for the summary; each failure still gets its own
        // message below.
        if (commandFailures++ == 0) firstFailure = line;
        progress.clear();
        const TraceCommand* c = traceCommand(code);
        std::fprintf(err, "imgedit: %s: line %d: %s returned status %d\n", script, line,
                     c ? c->name : "the command", status);
      }
    }
    progress.step(++done);
  }, nullptr);
  if (failed) return 1;
  // A replay in which a command failed is not the edit the script records:
  // OUT keeps what it held.
  if (commandFailures > 0) {
    std::fprintf(err, "imgedit: %s: %d command%s failed, the first at line %d%s%s%s\n", script,
                 commandFailures, commandFailures == 1 ? "" : "s", firstFailure,
                 outPath ? "; " : "", outPath ? outPath : "", outPath ? " not written" : "");
    return 1;
  }
  return outPath ? save(outPath, err) : 0;
}
