// Whether the module uses dialog boxes, its message boxes (through the host's
// message boxes, no owner window) and ShowMessage.
#include "plugin/shell/dialogs.h"

#include <cstdio>
#include <cstdlib>

#include "host/app/facade.h"
#include "host/app/facadeui.h"
#include "host/ui/boxes.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/input.h"
#include "plugin/shell/modulestate.h"

int DclFileId = 0;
// ShowMessageWith reads this copy instead of querying the variables, so a changed variable affects
// messages only after the next refresh.
int CachedDialogFlags = 0;

namespace {

// 1 when the integer variable named by dialog text n is not zero.
int VariableSet(int n) {
  resbuf value{};
  if (acedGetVar(DlgPromptText(n), &value) != host::RTNORM) return 0;
  switch (value.restype) {
  case host::RTSHORT:
    return value.resval.rint != 0;
  case host::RTLONG:
    return value.resval.rlong != 0;
  // The host allocates the string for the caller, so it is freed here even though a string never
  // counts as set.
  case host::RTSTR:
    std::free(value.resval.rstring);
    return 0;
  default:
    return 0;
  }
}

void ShowMessageWith(const char *text, bool bell) {
  // Either flag bit is enough here, while UseDialogBoxes needs bit 0: flags of 2 give an alert
  // box, though UseDialogBoxes answers 0.
  if (AcadMajorVersion > 11 && CachedDialogFlags != 0) {
    AlertBox(text);
    return;
  }
  PromptLine(text);
  if (bell) {
    // The bell has no newline after it, so without the flush it could sit in the stdout buffer.
    std::fputc(7, stdout);
    std::fflush(stdout);
  }
}

} // namespace

// VariableSet answers exactly 0 or 1, which keeps the bits apart: both variables non-zero give 1 |
// 2 = 3.
int DialogUsageFlags() { return VariableSet(18) | (VariableSet(19) << 1); }

int FileDialogsEnabled() { return DialogUsageFlags() & 1; }

int UseDialogBoxes() {
  CachedDialogFlags = DialogUsageFlags();
  return AcadMajorVersion > 11 && (CachedDialogFlags & 1) != 0 ? 1 : 0;
}

int ShowMessageBox(const char *text, int style) { return acedMessageBox(text, PromptText(663), style); }

int AlertBox(const char *text) {
  ShowMessageBox(text, host::MB_OK | host::MB_ICONEXCLAMATION);
  return 1;
}

int OkCancelBox(const char *text, int *answer) {
  const int button = ShowMessageBox(text, host::MB_OKCANCEL | host::MB_ICONEXCLAMATION);
  if (answer != nullptr) {
    if (button == host::IDOK) *answer = 1;
    else if (button == host::IDCANCEL) *answer = 0;
  }
  return 1;
}

int YesNoCancelBox(const char *text, int *answer) {
  // Calls the host directly because ShowMessageBox fixes the caption to main text 663.
  const int button = acedMessageBox(text, DlgPromptText(181), host::MB_YESNOCANCEL | host::MB_ICONQUESTION);
  // No and Cancel both store 0; only the result tells them apart.
  if (answer != nullptr) *answer = button == host::IDYES ? 1 : 0;
  return button == host::IDCANCEL ? 0 : 1;
}

void ShowMessage(const char *text) { ShowMessageWith(text, true); }

void ShowMessageNoBell(const char *text) { ShowMessageWith(text, false); }
