// The raster input page: five numbers as texts, read by the sheet after OK.
// Enter in an edit moves on to the next one.
#include "dialogs/ocrsetup/pages.h"

namespace ocrsetup {

CPropPage1::CPropPage1(promptTextFunc text, SheetUi &ui) : SheetPage(text, ui) {
  setTitle("Raster Input");
  add(1027, Control::Kind::Group, "IOP");
  add(1029, Control::Kind::Label, "Min Char Size");
  add(1030, Control::Kind::Label, "Max Char Size");
  add(1028, Control::Kind::Group, "String Formation");
  add(1031, Control::Kind::Label, "Space Size (% Chars)");
  add(1032, Control::Kind::Label, "Max # Spaces (in String)");
  add(1033, Control::Kind::Label, "Alignment Offset");
  for (int id = kEdit0; id <= kEdit4; ++id) add(id, Control::Kind::Edit);
}

// An id other than the first four edits lands on the alignment offset, so pass only kEdit0 to
// kEdit4.
std::string &CPropPage1::member(int id) {
  switch (id) {
  case kEdit0: return m_minCharSizeText;
  case kEdit1: return m_maxCharSizeText;
  case kEdit2: return m_spaceSizeText;
  case kEdit3: return m_maxSpacesText;
  default: return m_alignOffsetText;
  }
}

void CPropPage1::onInitDialog() {
  setTexts({{3010, 1027}, {3011, 1029}, {3012, 1030}, {3013, 1028}, {3014, 1031}, {3015, 1032}, {3016, 1033}});
}

// The members hold the texts and the edits are refilled from them, which loses nothing because
// editChanged writes each change through at once.
void CPropPage1::onSetActive() {
  for (int id = kEdit0; id <= kEdit4; ++id) edit(id) = member(id);
}

void CPropPage1::editChanged(int id) {
  std::string text = edit(id);
  if (endsWithEnter(text)) {
    // Enter counts as two characters at the end of the text; both are dropped before the text goes
    // to the member and back to the edit.
    text.resize(text.size() - 2);
    member(id) = text;
    edit(id) = text;
    // Needs the edit ids to be consecutive: 1001 passes the focus to 1002, and 1004 wraps round to
    // 1000.
    setFocus(id == kEdit4 ? kEdit0 : id + 1);
  } else {
    member(id) = text;
  }
}

} // namespace ocrsetup
