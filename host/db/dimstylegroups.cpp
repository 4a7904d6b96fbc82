// A dimension style record as a group-code list: the sizes its tolerance
// frames and dimension texts are laid out with and its text style.
#include "host/db/symtab.h"
#include "host/db/tablegroups.h"

namespace host {

void dimStyleGroups(const Database &db, const DimStyleRecord &style, GroupList &out) {
  out.insert(out.end(), {{0, "DIMSTYLE"}, {2, style.name()}, {70, 0}, {40, style.scale}, {41, style.arrowSize},
                         {140, style.textHeight}, {147, style.gap}});
  if (const DbObject *text = db.peek(style.textStyle); text != nullptr && !text->isErased())
    out.push_back({340, style.textStyle});
}

} // namespace host
