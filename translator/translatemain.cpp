// One translation from its argument vector: parsing, the input and output
// formats, the files (the output through a temporary file beside it), the
// port check, and the clean-up whatever happened.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "korvane/rastheap.h"
#include "korvane/rio/formatkeys.h"
#include "korvane/rio/outputfile.h"
#include "translator/translate.h"

namespace {

// The toolkit's scratch heap for the translation when the caller has none;
// whatever a failure left in it goes with it.
class TranslationHeap {
 public:
  TranslationHeap() {
    if (!rastHeap) rastHeap = own_ = AllocNamedHeap(0, "imgconvert");
  }
  ~TranslationHeap() {
    if (own_) {
      FreeNamedHeap(own_);
      rastHeap = nullptr;
    }
  }
  TranslationHeap(const TranslationHeap&) = delete;
  TranslationHeap& operator=(const TranslationHeap&) = delete;

 private:
  HeapHandle own_ = nullptr;
};

// The input opened for reading; a folder is no input. errno tells why not.
FILE* openInput(const char* name) {
  FILE* f = std::fopen(name, "rb");
  struct stat st;
  if (f && fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(f);
    errno = EISDIR;
    return nullptr;
  }
  return f;
}

bool portFormat(rioFormatId f) {
  switch (f) {
    case RIO_FMT_RTL:
    case RIO_FMT_PS:
    case RIO_FMT_JDL:
    case RIO_FMT_CRF:
    case RIO_FMT_PCL:
    case RIO_FMT_VBF:
    case RIO_FMT_JD4:
    case RIO_FMT_HPGL: return true;
    default: return false;
  }
}

int32_t fail(const char* text) {
  ShowTranslateError(text);
  return 0;
}

// The closing message of a failed translation, naming its input.
int32_t incomplete(const TranslateRequest& request) {
  ShowFileError("Incomplete translation of", request.inputName, nullptr);
  return 0;
}

// Only the first page is translated; the user learns what was left.
void noteUntranslatedPages(const TranslateRequest& request) {
  const int32_t pages = CountInputPages(request.inputFile, request.inputFormat);
  if (pages < 2) return;
  const std::string text = std::string(request.inputName) + ": only page 1 of " +
                           std::to_string(pages) + " translated; " + std::to_string(pages - 1) +
                           (pages == 2 ? " page" : " pages") + " not translated";
  ShowTranslateNotice(text.c_str());
}

// Steps after the input is open; the caller cleans up.
int32_t translateOpened(TranslateRequest& request, OutputFile& output) {
  request.outputFormat = request.outputFormat != 0 ? request.outputFormat
                                                   : FormatCodeFromName(request.outputName);
  if (request.outputFormat == 0) {
    ShowFileError("Invalid output format type for", request.outputName, nullptr);
    return 0;
  }
  if (request.port) {
    if (!portFormat(request.outputFormat))
      return fail("Printer port only supported for large format plotters");
    if (TranslateFile(&request)) return 1;
    return incomplete(request);
  }
  // Another name of the input (a link, or a case the parser could not see)
  // must not be written over it.
  if (SameFile(request.inputFile, request.outputName))
    return fail("Input file and output file must have different names");
  if (!OpenOutputFile(request.outputName, &output)) {
    ShowFileError("Cannot open output file", request.outputName, std::strerror(errno));
    return 0;
  }
  request.outputFile = output.file;
  if (!TranslateFile(&request)) return incomplete(request);
  errno = 0;
  if (!CommitOutputFile(&output)) {
    ShowFileError("Unable to complete writing file", request.outputName,
                  errno ? std::strerror(errno) : nullptr);
    return incomplete(request);
  }
  return 1;
}

}  // namespace

int32_t TranslateMain(int32_t count, char** vector) {
  TranslationHeap heap;
  TranslateRequest request;
  if (!ParseTranslateOptions(count, vector, &request)) return 0;
  const rioFormatId named = FormatCodeFromName(request.inputName);
  request.inputFormat = request.extension || named == RIO_FMT_RLC || named == RIO_FMT_C4 ||
                                named == RIO_FMT_B4
                            ? named
                            : RIO_FORMAT_DETECT;
  request.inputFile = openInput(request.inputName);
  if (!request.inputFile) {
    ShowFileError("Cannot open input file", request.inputName, std::strerror(errno));
    return 0;
  }
  OutputFile output;
  const int32_t result = translateOpened(request, output);
  if (result) noteUntranslatedPages(request);
  if (request.picture) FreeTPicture(request.picture);
  std::fclose(request.inputFile);
  DiscardOutputFile(&output);
  return result;
}
