// The image list: rows the caller's callback fills (name, file, kind, path,
// each with an entity id), one chosen, none chosen (the caller then picks
// in the drawing) or the list cancelled.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/colorlib/colorlib.h"
#include "dialogs/colorlib/libdialog.h"
#include "host/ui/dialogs.h"

struct ColorLibList {
  struct Row {
    std::array<std::string, 4> columns;
    std::uint64_t data = 0;
  };
  std::vector<Row> rows;
};

namespace {

constexpr int kColumns = 4;

// Tabs part the columns and a newline would part the row: both become
// spaces inside a column.
std::string columnText(const char *text) {
  std::string s = text ? text : "";
  std::replace_if(s.begin(), s.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
  return s;
}

std::string rowText(const ColorLibList::Row &row) {
  std::string s = row.columns[0];
  for (int c = 1; c < kColumns; ++c) s += '\t' + row.columns[static_cast<size_t>(c)];
  return s;
}

} // namespace

int ColorLibListInsertRow(ColorLibList *list, int index, const char *text) {
  if (!list || !text) return -1;
  const std::size_t at = index < 0 ? list->rows.size() : std::min(static_cast<std::size_t>(index), list->rows.size());
  ColorLibList::Row row;
  row.columns[0] = columnText(text);
  list->rows.insert(list->rows.begin() + static_cast<std::ptrdiff_t>(at), std::move(row));
  return static_cast<int>(at);
}

int ColorLibListSetText(ColorLibList *list, int row, int column, const char *text) {
  if (!list || !text || row < 0 || static_cast<std::size_t>(row) >= list->rows.size() || column < 1 ||
      column >= kColumns)
    return 0;
  list->rows[static_cast<std::size_t>(row)].columns[static_cast<std::size_t>(column)] = columnText(text);
  return 1;
}

int ColorLibListSetItemData(ColorLibList *list, int row, std::uint64_t data) {
  if (!list || row < 0 || static_cast<std::size_t>(row) >= list->rows.size()) return 0;
  list->rows[static_cast<std::size_t>(row)].data = data;
  return 1;
}

int ColorLibSelectImage(void *, ImageSelectRequest *request, const PromptLookups *) {
  if (!request || !request->fill) return 0;
  ColorLibList list;
  if (!request->fill(request, &list)) return 0;

  colorlib::LibDialog dialog;
  if (!dialog.open("colorlib_images")) return 0;
  std::vector<std::string> rows;
  for (const ColorLibList::Row &row : list.rows) rows.push_back(rowText(row));
  dialog.setList("images", rows);

  // The row chosen when the dialog closes with 1; none: the caller picks.
  std::optional<std::uint64_t> chosen;
  auto choose = [&](const std::string &value) {
    int row = -1;
    if (colorlib::readInteger(value, row) && row >= 0 && static_cast<std::size_t>(row) < list.rows.size())
      chosen = list.rows[static_cast<std::size_t>(row)].data;
  };
  dialog.onTile("images", [&](const host::CallbackPacket &p) {
    if (p.reason != host::CBR_DOUBLE_CLICK) return;
    choose(p.value);
    if (chosen) dialog.close(host::DLGOK);
  });
  dialog.onTile("accept", [&](const host::CallbackPacket &) {
    choose(dialog.get("images"));
    dialog.close(host::DLGOK);
  });
  dialog.onTile("pick", [&](const host::CallbackPacket &) {
    chosen.reset();
    dialog.close(host::DLGOK);
  });
  if (dialog.run() != host::DLGOK) return 0;
  if (chosen) {
    request->chosenId = *chosen;
    request->noChoice = 0;
  } else {
    request->noChoice = 1;
  }
  return 1;
}
