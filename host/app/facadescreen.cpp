// The text-screen switch over the running session.
#include "host/app/facadescreen.h"

#include "host/app/facade.h"
#include "host/app/session.h"
#include "host/core/result.h"
#include "host/input/editor.h"

// Asks the current document's editor for the text page and returns its answer, or RTERROR with no
// session or document.
extern "C" int acedTextPage() {
  host::Session *s = host::facadeSession();
  host::Document *doc = s != nullptr ? s->documents().curDocument() : nullptr;
  return doc != nullptr ? doc->editor().textPage() : host::RTERROR;
}
