// Built-in tile types and predefined prototypes of the dialog language.
#include "host/ui/dclbase.h"

#include <array>

namespace host {

namespace {

// "dialog" belongs here because a dialog lays out children like any cluster. Keep the array size
// equal to the number of names: spare entries would be empty and match an empty type.
constexpr std::array<std::string_view, 11> kClusters = {
    "dialog",      "row",       "column",          "boxed_row",          "boxed_column",
    "radio_row",   "radio_column", "boxed_radio_row", "boxed_radio_column", "concatenation",
    "paragraph"};

// Types that may not hold children; expansion fails if one ends up with any.
constexpr std::array<std::string_view, 13> kTiles = {
    "button", "edit_box",     "list_box", "popup_list", "toggle", "radio_button",        "slider",
    "image",  "image_button", "text",     "text_part",  "spacer", "default_dcl_settings"};

} // namespace

bool isDclClusterType(std::string_view type) {
  for (std::string_view t : kClusters)
    if (t == type) return true;
  return false;
}

// A name accepted here ends the chain of prototypes during expansion and cannot be redefined by a
// file.
bool isDclBuiltinType(std::string_view type) {
  if (isDclClusterType(type)) return true;
  for (std::string_view t : kTiles)
    if (t == type) return true;
  return false;
}

// These names repeat entries of kClusters, so a change to one list must be made in the other.
bool isDclRadioCluster(std::string_view type) {
  return type == "radio_row" || type == "radio_column" || type == "boxed_radio_row" ||
         type == "boxed_radio_column";
}

// builtinDefinitions() aborts if this text does not parse, so any edit must be valid DCL. Order
// does not matter, since names are resolved at expansion. In ok_only the button adds is_cancel to
// the is_default it inherits, so one button answers both accepting and cancelling.
const char* const kDclBaseText = R"dcl(
spacer_0 : spacer { height = 0; width = 0; horizontal_margin = none; vertical_margin = none; }
spacer_1 : spacer { height = 1; width = 1; horizontal_margin = none; vertical_margin = none; }
retirement_button : button { fixed_width = true; width = 10; alignment = centered; }
ok_button : retirement_button { label = "OK"; key = "accept"; is_default = true; }
cancel_button : retirement_button { label = "Cancel"; key = "cancel"; is_cancel = true; }
help_button : retirement_button { label = "Help"; key = "help"; is_help = true; }
info_button : retirement_button { label = "Info..."; key = "info"; }
errtile : text { key = "error"; label = ""; width = 35; is_error_tile = true; }
ok_only : row { fixed_width = true; alignment = centered; : ok_button { is_cancel = true; } }
ok_cancel : row { fixed_width = true; alignment = centered; ok_button; cancel_button; }
ok_cancel_help : row {
  fixed_width = true; alignment = centered; ok_button; cancel_button; help_button;
}
ok_cancel_help_info : row {
  fixed_width = true; alignment = centered; ok_button; cancel_button; help_button; info_button;
}
ok_cancel_help_errtile : column { ok_cancel_help; errtile; }
)dcl";

} // namespace host
