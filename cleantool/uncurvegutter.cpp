// The gutter kind of a page as its border analysis left it.
#include "cleantool/uncurvegutter.h"

#include "cleantool/pageedges.h"

int32_t pageGutterKind(const scPage* page) {
  return page == nullptr || page->edgeSet == nullptr ? 0 : page->edgeSet->gutterKind;
}
