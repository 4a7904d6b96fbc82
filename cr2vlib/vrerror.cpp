// Writing log entries and dispatching severe reports. The log file is opened
// and closed per entry so that an entry survives whatever follows it.
#include "cr2vlib/vrerror.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

int vrLastErrorCode = 0;

namespace {

// Levels 0 and 1 are dropped, advisories and warnings are only logged, and severe reports and
// above also reach the handler.
constexpr int kLogThreshold = VR_LEVEL_ADVISORY;
constexpr int kDisplayThreshold = VR_LEVEL_SEVERE;
constexpr int kHandlerThreshold = VR_LEVEL_SEVERE;
constexpr const char* kLogFile = "qel.err";
constexpr const char* kLogPrefix = "qel";
constexpr long kDumpLimit = 4096;

const char* const kLevelNames[] = {"debug",   "info",  "advisory",   "warning",
                                   "severe warning", "error", "fatal error"};

// Takes the code from vrLastErrorCode, so that must be set before the handler is called.
void throwingHandler(int level, const char* message, const void*, long) {
  throw vrError(level, vrLastErrorCode, message);
}

void throwingSignalHook(int signal) {
  throw vrError(VR_LEVEL_FATAL, signal, "signal");
}

vrErrorHandler errorHandler = throwingHandler;
vrSignalRoutine signalHook = throwingSignalHook;
vrClock logClock = nullptr;
// Keeps a log that cannot be opened from repeating its notice on stderr for every entry.
bool openFailureShown = false;
char prefixBuffer[128];

// The 24 characters of asctime, built here so that no locale or shared
// static buffer is involved.
void formatTime(std::time_t when, char out[32]) {
  static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm t{};
  localtime_r(&when, &t);
  // The fixed field widths give 24 characters for a four-digit year: day 5 prints as "  5" and
  // hour 9 as "09".
  std::snprintf(out, 32, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", days[t.tm_wday % 7],
                months[t.tm_mon % 12], t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                1900 + t.tm_year);
}

// Prints the dump as 32-bit hexadecimal words, eight to a line, and stops after kDumpLimit bytes.
// A length of zero or less prints nothing.
void writeDump(std::FILE* f, const void* dump, long length) {
  long bytes = length < kDumpLimit ? length : kDumpLimit;
  if (bytes <= 0) return;
  // Rounds up, so 10 bytes make 3 words; the last one takes 2 bytes and is padded with zeros.
  long words = (bytes + 3) / 4;
  const auto* src = static_cast<const unsigned char*>(dump);
  for (long w = 0; w < words; ++w) {
    unsigned char raw[4] = {0, 0, 0, 0};
    long take = bytes - w * 4 < 4 ? bytes - w * 4 : 4;
    std::memcpy(raw, src + w * 4, size_t(take));
    uint32_t word;
    // Copying avoids any alignment demand on the dump. The word is in host byte order: bytes 01 02
    // 03 04 print as 04030201 on a little-endian machine.
    std::memcpy(&word, raw, 4);
    if (w % 8 == 0) std::fputs("     ", f);
    std::fprintf(f, "%08lx ", static_cast<unsigned long>(word));
    if (w % 8 == 7 || w == words - 1) std::fputc('\n', f);
  }
}

void writeEntry(const char* file, long line, int level, const char* message, const void* dump,
                long length) {
  std::FILE* f = std::fopen(kLogFile, "a");
  if (f == nullptr) {
    if (!openFailureShown) {
      size_t i = 0;
      // Upper-cases ASCII letters only and leaves room for the terminator; "qel" becomes "QEL".
      for (; kLogPrefix[i] != '\0' && i + 1 < sizeof prefixBuffer; ++i)
        prefixBuffer[i] = char(kLogPrefix[i] >= 'a' && kLogPrefix[i] <= 'z'
                                   ? kLogPrefix[i] - 'a' + 'A' : kLogPrefix[i]);
      prefixBuffer[i] = '\0';
      std::fprintf(stderr, "%serror: Error log file %s cannot be opened.\n", prefixBuffer,
                   kLogFile);
      openFailureShown = true;
    }
    return;
  }
  char when[32];
  formatTime(logClock ? logClock() : std::time(nullptr), when);
  // Clamps the level to the seven names: -1 is shown as debug, 9 as fatal error.
  int named = level < 0 ? 0 : (level > VR_LEVEL_FATAL ? VR_LEVEL_FATAL : level);
  std::fprintf(f, "%.24s in %s, line %ld (%s level)\n", when, file ? file : "", line,
               kLevelNames[named]);
  std::fprintf(f, "     %s\n", message ? message : "Unspecified error");
  if (dump != nullptr) writeDump(f, dump, length);
  std::fclose(f);
}

}  // namespace

// The text is copied, cut to 223 characters if longer, so the exception outlives the caller's
// buffer, such as the local one in Err_Rtn.
vrError::vrError(int lvl, int errorCode, const char* message) : level(lvl), code(errorCode) {
  std::snprintf(text, sizeof text, "%s", message ? message : "Unspecified error");
}

void vrLogError(const char* file, long line, int level, int code, const char* message,
                const void* dump, long length) {
  if (level < kLogThreshold && level < kDisplayThreshold && level < kHandlerThreshold) return;
  // The entry is written before the handler runs, because the default handler throws and does not
  // come back.
  if (level >= kLogThreshold) writeEntry(file, line, level, message, dump, length);
  if (level >= kHandlerThreshold) {
    // Set first, since throwingHandler reads it. A plain warning leaves the previous code in
    // place.
    vrLastErrorCode = code;
    errorHandler(level, message, dump, length);
  }
}

// Null reinstates the throwing default, so errorHandler can be called without a test. The returned
// handler can be passed back to restore it.
vrErrorHandler vrSetErrorHandler(vrErrorHandler handler) {
  vrErrorHandler previous = errorHandler;
  errorHandler = handler ? handler : throwingHandler;
  return previous;
}

vrSignalRoutine vrSetSignalHook(vrSignalRoutine hook) {
  vrSignalRoutine previous = signalHook;
  signalHook = hook ? hook : throwingSignalHook;
  return previous;
}

vrClock vrSetLogClock(vrClock clock) {
  vrClock previous = logClock;
  // Null is stored as it is; writeEntry then falls back to time().
  logClock = clock;
  return previous;
}

// Prints the code as an unsigned 16-bit number, so -1 appears as 65535. With the default handler
// the exception already leaves from vrLogError.
void Err_Rtn(const char* text, int code) {
  char buffer[208];
  std::snprintf(buffer, sizeof buffer, "%s : Internal Error %d", text ? text : "",
                int(uint16_t(code)));
  vrLogError("cr2vlib/source/vrerrrtn", 51, VR_LEVEL_FATAL, VR_ERR_INVALID, buffer, nullptr, 0);
  // A handler that returns cannot continue the corrupted run either.
  throw vrError(VR_LEVEL_FATAL, VR_ERR_INVALID, buffer);
}
