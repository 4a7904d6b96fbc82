// Message boxes over a replaceable handler; the default writes to standard error.
#include "platform/messagebox.h"

#include <cstdio>

namespace {

// Sends every box to one current handler, held with its argument in two globals. The
// standard-error handler is in place from the start, so ShowMessageBox can call without a null
// check.
int32_t showOnStderr(const char* text, const char* caption, uint32_t, void*) {
  std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
  std::fflush(stderr);
  return IDOK;
}

MessageBoxHandler currentHandler = showOnStderr;
void* currentArg = nullptr;

}  // namespace

int32_t ShowMessageBox(const char* text, const char* caption, uint32_t style) {
  return currentHandler(text, caption, style, currentArg);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler, void* arg, void** previousArg) {
  MessageBoxHandler previous = currentHandler;
  if (previousArg) *previousArg = currentArg;
  currentHandler = handler ? handler : showOnStderr;
  // The default ignores its argument, so none is kept with it.
  currentArg = handler ? arg : nullptr;
  return previous;
}
