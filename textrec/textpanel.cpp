// The panel state and painter table shared by the recogniser and the
// verification dialog's painters.
#include "textrec/textpanel.h"

textPanelState* textPanel() {
  static textPanelState panel{};
  return &panel;
}

textPainters* textPainterTable() {
  static textPainters painters{drawWordImage, drawWordFrame, drawNothing, drawReferenceGlyph};
  return &painters;
}
