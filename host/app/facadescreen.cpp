// Screen switches and error-status texts over the running session.
#include "host/app/facadescreen.h"

#include "host/app/facade.h"
#include "host/app/session.h"
#include "host/core/result.h"
#include "host/input/editor.h"

namespace {

host::Editor *currentEditor() {
  host::Session *s = host::facadeSession();
  if (s == nullptr) return nullptr;
  host::Document *doc = s->documents().curDocument();
  return doc != nullptr ? &doc->editor() : nullptr;
}

} // namespace

const char *acadErrorStatusText(host::Es status) { return host::statusText(status); }

extern "C" {

int acedGraphScr() {
  host::Editor *ed = currentEditor();
  return ed != nullptr ? ed->graphScr() : host::RTERROR;
}

int acedTextPage() {
  host::Editor *ed = currentEditor();
  return ed != nullptr ? ed->textPage() : host::RTERROR;
}

} // extern "C"
