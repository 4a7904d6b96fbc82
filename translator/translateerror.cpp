// The translator's messages: failures in a warning box, each naming the file
// that failed and why in the file layer's and the system's words, and the
// notice of pages left untranslated.
#include <cstring>
#include <string>

#include "korvane/rio/readfailure.h"
#include "platform/messagebox.h"
#include "translator/translate.h"

void ShowTranslateError(const char* text) {
  ShowMessageBox(text, "Imgconvert Error", MB_OK | MB_ICONWARNING);
}

void ShowFileError(const char* text, const char* name, const char* reason) {
  std::string message = std::string(text) + " " + (name ? name : "");
  if (reason && *reason) message += std::string(": ") + reason;
  ShowTranslateError(message.c_str());
}

void ShowReadFailure(const TranslateRequest* request, rioStatus status, int systemError,
                     const char* detail) {
  std::string reason = rioReadFailureText(status, detail);
  FILE* input = request->inputFile;
  // The stream's own failures: the system's reason when a read failed, and
  // an input that simply ran out said as such.
  if (input && std::ferror(input) && systemError != 0)
    reason += std::string(": ") + std::strerror(systemError);
  else if (input && std::feof(input) && status == RIO_IO_ERROR)
    reason += ": the file ends early";
  ShowFileError("Cannot read", request->inputName, reason.c_str());
}

void ShowWriteFailure(const TranslateRequest* request, rioStatus status) {
  ShowFileError("Cannot write", request->outputName, rioStatusText(status));
}

void ShowTranslateNotice(const char* text) {
  ShowMessageBox(text, "Imgconvert", MB_OK | MB_ICONINFORMATION);
}
